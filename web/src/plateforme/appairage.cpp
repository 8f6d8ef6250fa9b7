#include "plateforme/appairage.hpp"

#include "plateforme/http.hpp"
#include "plateforme/mod.hpp"
#include "plateforme/ouvriers.hpp"
#include "systeme/bouclage.hpp"
#include "systeme/lancer_detache.hpp"
#include "systeme/utf8.hpp"
#include "ui/runtime.hpp"

#include "json/record.hpp"
#include "json/sink.hpp"
#include <array>
#include <cerrno>
#include <climits>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <span>
#include <unistd.h>

namespace ormelis::plateforme {

namespace {

constexpr char hex_bas[] = "0123456789abcdef";
constexpr char hex_haut[] = "0123456789ABCDEF";

// A random version-4 UUID as 32 lower-case hex digits.
std::optional<std::string> uuid_hex() {
    std::array<unsigned char, 16> o{};
    if (RAND_bytes(o.data(), static_cast<int>(o.size())) != 1)
        return std::nullopt;
    o[6] = static_cast<unsigned char>((o[6] & 0x0F) | 0x40);
    o[8] = static_cast<unsigned char>((o[8] & 0x3F) | 0x80);
    std::string texte;
    texte.reserve(32);
    for (unsigned char b : o) {
        texte.push_back(hex_bas[b >> 4]);
        texte.push_back(hex_bas[b & 0x0F]);
    }
    return texte;
}

std::string base64_url_sans_bourrage(std::span<const unsigned char> octets) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string texte;
    std::size_t i = 0;
    for (; i + 3 <= octets.size(); i += 3) {
        const unsigned v = (octets[i] << 16) | (octets[i + 1] << 8) | octets[i + 2];
        for (int d = 18; d >= 0; d -= 6)
            texte.push_back(alphabet[(v >> d) & 0x3F]);
    }
    if (const auto reste = octets.size() - i; reste == 1) {
        const unsigned v = octets[i] << 16;
        texte.push_back(alphabet[(v >> 18) & 0x3F]);
        texte.push_back(alphabet[(v >> 12) & 0x3F]);
    } else if (reste == 2) {
        const unsigned v = (octets[i] << 16) | (octets[i + 1] << 8);
        texte.push_back(alphabet[(v >> 18) & 0x3F]);
        texte.push_back(alphabet[(v >> 12) & 0x3F]);
        texte.push_back(alphabet[(v >> 6) & 0x3F]);
    }
    return texte;
}

// Unicode white space, as the line and target splits of the listener see it.
bool est_blanc(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The code point at `i` of valid UTF-8 text, and its length in bytes.
std::pair<char32_t, std::size_t> point_a(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
    };
    const char32_t b0 = b(0);
    if (b0 < 0x80)
        return {b0, 1};
    if (b0 < 0xE0)
        return {((b0 & 0x1F) << 6) | (b(1) & 0x3F), 2};
    if (b0 < 0xF0)
        return {((b0 & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F), 3};
    return {((b0 & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F), 4};
}

bool egal_en_temps_constant(std::string_view a, std::string_view b) {
    // Only the length may tell anything, and the expected state's length is no secret.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool code_bien_forme(std::string_view code) {
    if (code.empty() || code.size() > 128)
        return false;
    for (char c : code) {
        const bool permis = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!permis)
            return false;
    }
    return true;
}

const std::string page_acceptee =
    reponse_bouclage("Appareil autorisé", "Vous pouvez fermer cet onglet et revenir à l'éditeur.");
const std::string page_refusee =
    reponse_bouclage("Rien à voir ici", "Cette page attend une autorisation Zorvane.");

using horloge = std::chrono::steady_clock;

std::chrono::milliseconds reste_avant(horloge::time_point fin) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(fin - horloge::now()));
}

struct DemandeEchange {
    std::string code;
    std::string code_verifier;

    static const json::RecordDesc& json_record() {
        static constexpr json::FieldDesc champs[] = {
            json::field<&DemandeEchange::code>("code"),
            json::field<&DemandeEchange::code_verifier>("code_verifier"),
        };
        static constexpr json::RecordDesc desc{"DemandeEchange", champs};
        return desc;
    }
};

// The household's answer to a good exchange; other keys are ignored.
struct Echange {
    std::string session_token;
    std::string org;

    static const json::RecordDesc& json_record() {
        static constexpr json::FieldDesc champs[] = {
            json::field<&Echange::session_token>("sessionToken"),
            json::field<&Echange::org>("org"),
        };
        static constexpr json::RecordDesc desc{"Echange", champs};
        return desc;
    }
};

std::string texte_compact(const DemandeEchange& demande) {
    std::string texte;
    json::TextWriter ecrivain(texte, json::Layout::Compact);
    json::Codec<DemandeEchange>::write(ecrivain, demande);
    return texte;
}

std::mutex verrou_runtime;
ui::Runtime* runtime_installe = nullptr;

ui::Runtime& runtime_appairage() {
    std::lock_guard garde(verrou_runtime);
    if (runtime_installe != nullptr)
        return *runtime_installe;
    // Only its blocking pool serves: the jobs resume their task on the task's own executor.
    static ui::Runtime propre(1);
    return propre;
}

} // namespace

std::optional<SecretsAppairage> nouveaux_secrets() {
    auto a = uuid_hex();
    auto b = uuid_hex();
    auto etat = uuid_hex();
    if (!a || !b || !etat)
        return std::nullopt;
    SecretsAppairage s;
    s.verificateur = *a + *b;
    s.defi = defi_s256(s.verificateur);
    s.etat = std::move(*etat);
    return s;
}

std::string defi_s256(std::string_view verificateur) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> empreinte{};
    SHA256(reinterpret_cast<const unsigned char*>(verificateur.data()), verificateur.size(),
           empreinte.data());
    return base64_url_sans_bourrage(empreinte);
}

std::string encoder_pourcent(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    for (char c : texte) {
        const auto b = static_cast<unsigned char>(c);
        const bool tel_quel = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                              (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                              b == '~';
        if (tel_quel) {
            sortie.push_back(c);
        } else {
            sortie.push_back('%');
            sortie.push_back(hex_haut[b >> 4]);
            sortie.push_back(hex_haut[b & 0x0F]);
        }
    }
    return sortie;
}

std::string url_appairage(std::uint16_t port, std::string_view etat, std::string_view defi,
                          std::string_view nom) {
    return origine_maison() + "/fr/device?port=" + std::to_string(port) +
           "&state=" + encoder_pourcent(etat) + "&challenge=" + encoder_pourcent(defi) +
           "&name=" + encoder_pourcent(nom);
}

std::optional<std::string> nom_hote_systeme() {
    std::array<char, HOST_NAME_MAX + 1> tampon{};
    if (::gethostname(tampon.data(), tampon.size() - 1) != 0)
        return std::nullopt;
    return systeme::utf8_avec_remplacement(tampon.data());
}

std::string nom_appareil(const LireVariable& lire, const LireNomHote& hote) {
    auto variable = [&](const char* nom) -> std::optional<std::string> {
        const char* v = lire(nom);
        if (v == nullptr || !systeme::est_utf8(v))
            return std::nullopt;
        return std::string(v);
    };
    auto nom = variable("COMPUTERNAME");
    if (!nom)
        nom = variable("HOSTNAME");
    if (!nom)
        nom = hote();
    const auto net = nom ? systeme::sans_blancs(*nom) : std::string_view();
    return net.empty() ? std::string("Cet ordinateur") : std::string(net);
}

std::string nom_appareil() {
    return nom_appareil([](const char* nom) { return std::getenv(nom); }, nom_hote_systeme);
}

std::expected<Ecouteur, std::string> Ecouteur::ouvrir() {
    auto fd = systeme::ecouter_bouclage();
    if (!fd)
        return std::unexpected("Aucun port libre sur cette machine : " + fd.error().texte());
    auto port = systeme::port_local(fd->get());
    if (!port)
        return std::unexpected(port.error().texte());
    return Ecouteur(std::move(*fd), *port);
}

std::optional<std::string> lire_ligne_de_requete(int fd,
                                                 std::chrono::steady_clock::time_point fin) {
    std::string recu;
    std::array<char, taille_ligne_max> tampon{};
    while (recu.size() < taille_ligne_max) {
        auto pret = systeme::attendre_pret(fd, systeme::Attente::Lecture, reste_avant(fin));
        if (!pret || !*pret)
            return std::nullopt;
        auto n =
            systeme::recevoir(fd, std::span<char>(tampon.data(), taille_ligne_max - recu.size()));
        if (!n) {
            if (n.error().code == EAGAIN || n.error().code == EWOULDBLOCK)
                continue;
            return std::nullopt;
        }
        if (*n == 0)
            break;
        const std::string_view morceau(tampon.data(), *n);
        if (const auto lf = morceau.find('\n'); lf != std::string_view::npos) {
            recu.append(morceau.substr(0, lf + 1));
            return systeme::est_utf8(recu) ? std::optional(std::move(recu)) : std::nullopt;
        }
        recu.append(morceau);
    }
    if (recu.size() >= taille_ligne_max)
        return std::nullopt;
    return systeme::est_utf8(recu) ? std::optional(std::move(recu)) : std::nullopt;
}

void repondre_a_la_connexion(int fd, std::string_view page,
                             std::chrono::steady_clock::time_point fin) {
    while (!page.empty()) {
        auto pret = systeme::attendre_pret(fd, systeme::Attente::Ecriture, reste_avant(fin));
        if (!pret || !*pret)
            return;
        auto n = systeme::envoyer(fd, page);
        if (!n) {
            if (n.error().code == EAGAIN || n.error().code == EWOULDBLOCK)
                continue;
            return;
        }
        page.remove_prefix(*n);
    }
    systeme::fermer_envoi(fd);
    std::array<char, 4096> reste{};
    for (std::size_t lus = 0; lus < 64 * 1024;) {
        auto pret = systeme::attendre_pret(fd, systeme::Attente::Lecture, reste_avant(fin));
        if (!pret || !*pret)
            return;
        auto n = systeme::recevoir(fd, reste);
        if (!n) {
            if (n.error().code == EAGAIN || n.error().code == EWOULDBLOCK)
                continue;
            return;
        }
        if (*n == 0)
            return;
        lus += *n;
    }
}

std::string reponse_bouclage(std::string_view titre, std::string_view message) {
    std::string page = "<!doctype html><meta charset=\"utf-8\"><title>";
    page += titre;
    page += "</title><body style=\"font:16px/1.5 system-ui;margin:4rem auto;max-width:32rem;"
            "text-align:center\"><h1 style=\"font-size:1.25rem\">";
    page += titre;
    page += "</h1><p>";
    page += message;
    page += "</p></body>";
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

std::optional<std::string> code_de_la_ligne(std::string_view ligne, std::string_view etat_attendu) {
    ligne = systeme::sans_blancs_a_la_fin(ligne);
    if (!ligne.starts_with("GET "))
        return std::nullopt;
    // The target: the next run of characters that are not white space.
    std::size_t i = 4;
    while (i < ligne.size()) {
        const auto [c, n] = point_a(ligne, i);
        if (!est_blanc(c))
            break;
        i += n;
    }
    std::size_t j = i;
    while (j < ligne.size()) {
        const auto [c, n] = point_a(ligne, j);
        if (est_blanc(c))
            break;
        j += n;
    }
    const auto cible = ligne.substr(i, j - i);
    const auto question = cible.find('?');
    if (question == std::string_view::npos)
        return std::nullopt;
    // Values are taken as sent: a good code and state never need decoding.
    std::optional<std::string_view> code;
    std::optional<std::string_view> etat;
    auto requete = cible.substr(question + 1);
    for (;;) {
        const auto et = requete.find('&');
        const auto partie = requete.substr(0, et);
        if (const auto egal = partie.find('='); egal != std::string_view::npos) {
            const auto cle = partie.substr(0, egal);
            if (cle == "code")
                code = partie.substr(egal + 1);
            else if (cle == "state")
                etat = partie.substr(egal + 1);
        }
        if (et == std::string_view::npos)
            break;
        requete.remove_prefix(et + 1);
    }
    if (!code || !etat || !egal_en_temps_constant(*etat, etat_attendu) || !code_bien_forme(*code))
        return std::nullopt;
    return std::string(*code);
}

std::expected<std::string, std::string>
attendre_code_autorisation(Ecouteur ecouteur, std::string etat_attendu, DelaisAttente delais) {
    const auto fin = horloge::now() + delais.total;
    while (horloge::now() < fin) {
        // Sleeps at most one pause, and wakes as soon as a browser connects.
        auto pret = systeme::attendre_pret(ecouteur.fd(), systeme::Attente::Lecture,
                                           std::min(delais.pause, reste_avant(fin)));
        if (!pret)
            return std::unexpected(pret.error().texte());
        auto connexion = systeme::accepter(ecouteur.fd());
        if (!connexion)
            return std::unexpected(connexion.error().texte());
        if (!*connexion)
            continue;
        // Each connection is served to its end before the next; it may take no longer than its
        // own limit, so a slow client delays the others by that much at most.
        const int fd = (*connexion)->get();
        const auto fin_connexion = horloge::now() + delais.connexion;
        const auto ligne = lire_ligne_de_requete(fd, fin_connexion);
        if (!ligne)
            continue;
        auto code = code_de_la_ligne(*ligne, etat_attendu);
        repondre_a_la_connexion(fd, code ? page_acceptee : page_refusee, fin_connexion);
        if (code)
            return std::move(*code);
    }
    return std::unexpected("L'autorisation n'est pas arrivée. Relancez l'appairage.");
}

std::expected<void, std::string> ouvrir_navigateur(const std::string& url,
                                                   std::chrono::milliseconds attente) {
    const char* navigateur = std::getenv("BROWSER");
    const std::string programme =
        navigateur != nullptr && *navigateur != '\0' ? navigateur : "xdg-open";
    const std::string arguments[] = {url};
    const auto refus = [](int code) {
        return std::unexpected("Impossible d'ouvrir votre navigateur (code " +
                               std::to_string(code) + ").");
    };
    auto pid = systeme::lancer_detache(programme, arguments);
    if (!pid)
        return refus(pid.error().code);
    if (const auto code = systeme::attendre_fin(*pid, attente)) {
        if (*code != 0)
            return refus(*code);
        return {};
    }
    systeme::recolter_plus_tard(*pid);
    return {};
}

std::expected<LaissezPasser, std::string> lire_echange(int statut, std::string_view corps) {
    const auto contient = [&](std::string_view motif) {
        return corps.find(motif) != std::string_view::npos;
    };
    if (statut < 200 || statut > 299) {
        if (statut == 403 || contient("Vexlo add-on"))
            return std::unexpected("Ce foyer n'autorise pas encore l'appairage d'un appareil. "
                                   "Activez le Brisel depuis votre box, puis recommencez.");
        if (contient("invalid_code"))
            return std::unexpected("L'autorisation a expiré avant d'arriver ici. Recommencez : "
                                   "un code ne vaut qu'une minute.");
        if (contient("invalid_verifier"))
            return std::unexpected("Cette autorisation ne correspond pas à cette fenêtre. "
                                   "Relancez l'appairage depuis l'application.");
        if (contient("user_gone"))
            return std::unexpected("Le compte qui a autorisé cet appareil n'existe plus.");
        return std::unexpected("La maison a refusé l'appairage (HTTP " + std::to_string(statut) +
                               ").");
    }
    const auto debut = systeme::sans_blancs(corps);
    if (!debut.starts_with('{') && !debut.starts_with('['))
        return std::unexpected("La maison a répondu une page web au lieu d'autoriser cet "
                               "appareil. L'appairage n'est pas ouvert sur ce serveur.");
    auto echange = json::from_text<Echange>(corps);
    if (!echange)
        return std::unexpected("Réponse d'appairage illisible : " + echange.error().to_string());
    return LaissezPasser{std::move(echange->session_token), std::move(echange->org)};
}

asio::awaitable<std::expected<LaissezPasser, std::string>> appairer() {
    auto secrets = nouveaux_secrets();
    if (!secrets)
        co_return std::unexpected(
            std::string("Le système n'a pas fourni de nombres aléatoires : appairage impossible."));
    auto ecouteur = Ecouteur::ouvrir();
    if (!ecouteur)
        co_return std::unexpected(std::move(ecouteur).error());
    const auto url = url_appairage(ecouteur->port(), secrets->etat, secrets->defi, nom_appareil());
    // One blocking job hands the URL to the browser, which takes up to a couple of seconds, then
    // waits for the code: the listener then runs on even when the screen is left meanwhile, and
    // a browser that comes back still gets its answer. A failed hand-off closes the listener.
    std::expected<std::string, std::string> code;
    try {
        auto attente = [url, ecouteur = std::move(*ecouteur),
                        etat = secrets->etat]() mutable -> std::expected<std::string, std::string> {
            if (auto ouvert = ouvrir_navigateur(url); !ouvert)
                return std::unexpected(std::move(ouvert).error());
            return attendre_code_autorisation(std::move(ecouteur), std::move(etat));
        };
        code = co_await runtime_appairage().spawn_blocking(std::move(attente));
    } catch (const std::exception& e) {
        co_return std::unexpected("L'attente de l'autorisation a échoué : " +
                                  std::string(e.what()));
    }
    if (!code)
        co_return std::unexpected(std::move(code).error());

    RequeteHttp requete;
    requete.methode = "POST";
    requete.url = origine_maison() + "/api/device/exchange";
    requete.corps = texte_compact({std::move(*code), secrets->verificateur});
    requete.corps_de_tout_statut = true;
    requete = entete_json(std::move(requete));
    auto envoi = [requete = std::move(requete)]() -> std::expected<ReponseHttp, ErreurHttp> {
        // A client of its own, not the shared one of the editor's requests.
        auto client = fabrique_client()();
        if (!client)
            return std::unexpected(ErreurHttp{ErreurHttp::Etape::Envoi, client.error()});
        return (*client)->envoyer(requete);
    };
    auto reponse = co_await sur_les_ouvriers(std::move(envoi));
    int statut = 0;
    std::string corps;
    if (reponse) {
        statut = reponse->statut;
        corps = systeme::utf8_avec_remplacement(reponse->corps);
    } else if (reponse.error().etape == ErreurHttp::Etape::Envoi) {
        co_return std::unexpected("La maison ne répond pas : " + reponse.error().texte);
    } else {
        // The head came, the body did not: an empty body.
        statut = reponse.error().statut;
    }
    auto passe = lire_echange(statut, corps);
    if (!passe)
        co_return std::unexpected(std::move(passe).error());
    if (auto ecrit = enregistrer_laissez_passer(*passe); !ecrit)
        co_return std::unexpected(std::move(ecrit).error());
    co_return std::move(*passe);
}

void installer_runtime_appairage(ui::Runtime* runtime) {
    std::lock_guard garde(verrou_runtime);
    runtime_installe = runtime;
}

} // namespace ormelis::plateforme
