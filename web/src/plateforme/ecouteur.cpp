#include "plateforme/ecouteur.hpp"

#include "systeme/bouclage.hpp"
#include "text/unicode.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <openssl/crypto.h>
#include <span>
#include <vector>

namespace ormelis::plateforme {

namespace {

using horloge = std::chrono::steady_clock;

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

// The kind of characters that a stretch of the request line is made of.
enum class Caracteres : unsigned char { Blancs, NonBlancs };

// The end of the stretch from `i` whose characters are all of kind `sorte`.
std::size_t fin_des(Caracteres sorte, std::string_view ligne, std::size_t i) {
    while (i < ligne.size()) {
        const auto [c, n] = text::code_point_at(ligne, i);
        if (text::is_white_space(c) != (sorte == Caracteres::Blancs))
            break;
        i += n;
    }
    return i;
}

// The two answers are never destroyed: a listener's thread may still be sending one while the
// program ends and its static objects go.
const std::string& page_acceptee() {
    static const auto& page = *new std::string(reponse_bouclage(
        "Appareil autorisé", "Vous pouvez fermer cet onglet et revenir à l'éditeur."));
    return page;
}
const std::string& page_refusee() {
    static const auto& page = *new std::string(
        reponse_bouclage("Rien à voir ici", "Cette page attend une autorisation Zorvane."));
    return page;
}

// What is read of a connection after its answer, at most, before it is closed anyway.
constexpr std::size_t vidange_max = std::size_t{64} * 1024;

} // namespace

std::chrono::milliseconds reste_avant(horloge::time_point fin) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(fin - horloge::now()));
}

std::expected<Ecouteur, std::string> Ecouteur::ouvrir() {
    auto fd = systeme::ecouter_bouclage();
    if (!fd)
        return std::unexpected("Aucun port libre sur cette machine : " + fd.error().cause());
    auto port = systeme::port_local(fd->get());
    if (!port)
        return std::unexpected(port.error().cause());
    return Ecouteur(std::move(*fd), *port);
}

LigneDeRequete::Etat LigneDeRequete::lire(int fd) {
    if (etat_ != Etat::EnCours)
        return etat_;
    // Never more than the line may still hold: what follows it is not read.
    std::array<char, taille_ligne_max> tampon{};
    auto n = systeme::recevoir(fd, std::span<char>(tampon.data(), taille_ligne_max - recu_.size()));
    if (!n) {
        if (n.error().code == EAGAIN || n.error().code == EWOULDBLOCK)
            return etat_;
        return etat_ = Etat::Refusee;
    }
    const std::string_view morceau(tampon.data(), *n);
    const auto lf = morceau.find('\n');
    recu_.append(morceau.substr(0, lf == std::string_view::npos ? morceau.size() : lf + 1));
    if (*n != 0 && lf == std::string_view::npos)
        return etat_ = recu_.size() < taille_ligne_max ? Etat::EnCours : Etat::Refusee;
    // A character cut between two reads is whole again only now.
    return etat_ = text::is_utf8(recu_) ? Etat::Lue : Etat::Refusee;
}

std::optional<std::string> lire_ligne_de_requete(int fd,
                                                 std::chrono::steady_clock::time_point fin) {
    LigneDeRequete ligne;
    while (ligne.etat() == LigneDeRequete::Etat::EnCours) {
        auto pret = systeme::attendre_pret(fd, systeme::Attente::Lecture, reste_avant(fin));
        if (!pret || !*pret)
            return std::nullopt;
        (void)ligne.lire(fd);
    }
    if (ligne.etat() != LigneDeRequete::Etat::Lue)
        return std::nullopt;
    return ligne.texte();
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
    for (std::size_t lus = 0; lus < vidange_max;) {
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
    return reponse_page(page);
}

std::string reponse_page(std::string_view page) {
    std::string reponse =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: ";
    reponse += std::to_string(page.size());
    reponse += "\r\nConnection: close\r\n\r\n";
    reponse += page;
    return reponse;
}

std::optional<std::string> code_de_la_ligne(std::string_view ligne, std::string_view etat_attendu) {
    ligne = text::trim_white_space_end(ligne);
    if (!ligne.starts_with("GET "))
        return std::nullopt;
    // The target: the next run of characters that are not white space.
    const std::size_t i = fin_des(Caracteres::Blancs, ligne, 4);
    const std::size_t j = fin_des(Caracteres::NonBlancs, ligne, i);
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

namespace {

// One connection being served: its request line read, its code (if it brings one) judged, then
// its answer sent, then what the browser still sends drained until it closes, all without
// blocking, so that the others go on.
struct Connexion {
    enum class Phase : unsigned char { Ligne, Verdict, Reponse, Vidange, Finie };

    Connexion(systeme::Descripteur d, horloge::time_point limite) : fd(std::move(d)), fin(limite) {}

    systeme::Descripteur fd;
    horloge::time_point fin;
    Phase phase = Phase::Ligne;
    LigneDeRequete ligne;
    std::string_view a_envoyer;
    std::size_t vidange = 0;
    // The code handed on, and its number at the counter, while its verdict is awaited.
    std::string propose;
    std::uint64_t numero = 0;
    // The code the household accepted: the wait ends once this connection is done with.
    std::optional<std::string> code;

    // Neither the one whose code is being judged nor the one that brought the good code.
    [[nodiscard]] bool retenue() const { return phase == Phase::Verdict || code.has_value(); }

    // One step, the socket being ready for it.
    void avancer(std::string_view etat_attendu, GuichetAppairage& guichet) {
        switch (phase) {
        case Phase::Ligne:
            lire(etat_attendu, guichet);
            return;
        case Phase::Reponse:
            envoyer();
            return;
        case Phase::Vidange:
            vider();
            return;
        case Phase::Verdict:
        case Phase::Finie:
            return;
        }
    }

    // The verdict, once it has come: the answer goes out within a limit of its own.
    void juger(GuichetAppairage& guichet, std::chrono::milliseconds limite) {
        const auto verdict = guichet.verdict(numero);
        if (!verdict)
            return;
        if (*verdict == Verdict::Accepte) {
            code = std::move(propose);
            a_envoyer = page_acceptee();
        } else {
            a_envoyer = page_refusee();
        }
        phase = Phase::Reponse;
        fin = horloge::now() + limite;
    }

private:
    void lire(std::string_view etat_attendu, GuichetAppairage& guichet) {
        switch (ligne.lire(fd.get())) {
        case LigneDeRequete::Etat::EnCours:
            return;
        case LigneDeRequete::Etat::Refusee:
            // Not a callback: closed without an answer.
            phase = Phase::Finie;
            return;
        case LigneDeRequete::Etat::Lue:
            break;
        }
        if (auto bon = code_de_la_ligne(ligne.texte(), etat_attendu)) {
            numero = guichet.deposer(*bon);
            propose = std::move(*bon);
            phase = Phase::Verdict;
            return;
        }
        a_envoyer = page_refusee();
        phase = Phase::Reponse;
    }

    void envoyer() {
        auto n = systeme::envoyer(fd.get(), a_envoyer);
        if (!n) {
            if (n.error().code != EAGAIN && n.error().code != EWOULDBLOCK)
                phase = Phase::Finie;
            return;
        }
        a_envoyer.remove_prefix(*n);
        if (!a_envoyer.empty())
            return;
        // Closing with the request's headers still unread would reset the connection and could
        // lose the answer: the browser reads it to the end first.
        systeme::fermer_envoi(fd.get());
        phase = Phase::Vidange;
    }

    void vider() {
        std::array<char, 4096> reste{};
        auto n = systeme::recevoir(fd.get(), reste);
        if (!n) {
            if (n.error().code != EAGAIN && n.error().code != EWOULDBLOCK)
                phase = Phase::Finie;
            return;
        }
        vidange += *n;
        if (*n == 0 || vidange >= vidange_max)
            phase = Phase::Finie;
    }
};

} // namespace

std::expected<std::string, std::string> attendre_code_autorisation(Ecouteur ecouteur,
                                                                   std::string_view etat_attendu,
                                                                   GuichetAppairage& guichet,
                                                                   DelaisAttente delais) {
    const auto fin = horloge::now() + delais.total;
    std::vector<Connexion> connexions;
    std::vector<systeme::Veille> veilles;
    // The connection each watch after the listener's own is for: one whose code is being judged
    // has nothing to do with its socket meanwhile, and is not watched.
    std::vector<std::size_t> suivies;
    while (horloge::now() < fin) {
        // Sleeps until the listener or a connection is ready, a connection's limit comes, or one
        // pause has passed (a verdict is looked for after each).
        auto attente = std::min(delais.pause, reste_avant(fin));
        veilles.clear();
        suivies.clear();
        veilles.push_back({ecouteur.fd(), systeme::Attente::Lecture, false});
        for (std::size_t i = 0; i < connexions.size(); ++i) {
            const Connexion& c = connexions[i];
            if (c.phase == Connexion::Phase::Verdict)
                continue;
            attente = std::min(attente, reste_avant(c.fin));
            veilles.push_back({c.fd.get(),
                               c.phase == Connexion::Phase::Reponse ? systeme::Attente::Ecriture
                                                                    : systeme::Attente::Lecture,
                               false});
            suivies.push_back(i);
        }
        auto pret = systeme::attendre_l_un(veilles, attente);
        if (!pret)
            return std::unexpected(pret.error().cause());

        for (std::size_t v = 1; v < veilles.size(); ++v)
            if (veilles[v].pret)
                connexions[suivies[v - 1]].avancer(etat_attendu, guichet);
        for (Connexion& c : connexions)
            if (c.phase == Connexion::Phase::Verdict)
                c.juger(guichet, delais.connexion);
        if (veilles[0].pret) {
            for (;;) {
                auto connexion = systeme::accepter(ecouteur.fd());
                if (!connexion)
                    return std::unexpected(connexion.error().cause());
                if (!*connexion)
                    break;
                // The oldest goes first, it has had the longest to say anything; never one whose
                // code is being judged or was accepted. When every place is taken by codes being
                // judged, the newcomer is closed at once: a flood of codes cannot take this
                // process's descriptors, and the places free up as the verdicts come.
                if (connexions.size() >= delais.connexions_max) {
                    const auto vieille = std::ranges::find_if(
                        connexions, [](const Connexion& c) { return !c.retenue(); });
                    if (vieille == connexions.end())
                        continue;
                    connexions.erase(vieille);
                }
                connexions.emplace_back(std::move(**connexion), horloge::now() + delais.connexion);
            }
        }

        // A connection at its limit is closed as it stands, without an answer if it had not
        // sent its line yet. The good code ends the wait once its connection is done with.
        const auto maintenant = horloge::now();
        for (Connexion& c : connexions) {
            if (c.phase != Connexion::Phase::Finie && c.phase != Connexion::Phase::Verdict &&
                maintenant >= c.fin)
                c.phase = Connexion::Phase::Finie;
            if (c.phase == Connexion::Phase::Finie && c.code)
                return std::move(*c.code);
        }
        std::erase_if(connexions,
                      [](const Connexion& c) { return c.phase == Connexion::Phase::Finie; });
    }
    return std::unexpected("L'autorisation n'est pas arrivée. Relancez l'appairage.");
}

} // namespace ormelis::plateforme
