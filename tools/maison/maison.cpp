#include "maison.hpp"

#include "foyer.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <httplib.h>
#include <map>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <thread>

namespace ormelis::maison {

namespace {

constexpr const char* type_json = "application/json; charset=utf-8";
constexpr const char* type_html = "text/html; charset=utf-8";

// A pairing code is worth one minute, and one exchange.
constexpr auto validite_code = std::chrono::seconds(60);

// Encodes without padding: each 3 bytes give 4 characters, a trailing single byte gives 2 and a
// trailing pair gives 3. For 32 bytes, 10 full groups make 40 characters and the 2 left over make
// 3, 43 in all.
std::string base64url(const unsigned char* octets, std::size_t taille) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string sortie;
    std::size_t i = 0;
    for (; i + 3 <= taille; i += 3) {
        // Each byte is promoted to int before the shift, so the 24-bit group fits without loss.
        unsigned v = (octets[i] << 16) | (octets[i + 1] << 8) | octets[i + 2];
        sortie += alphabet[(v >> 18) & 63];
        sortie += alphabet[(v >> 12) & 63];
        sortie += alphabet[(v >> 6) & 63];
        sortie += alphabet[v & 63];
    }
    // With one byte left, the second character's low bits come from the zero fill.
    if (taille - i == 1) {
        unsigned v = octets[i] << 16;
        sortie += alphabet[(v >> 18) & 63];
        sortie += alphabet[(v >> 12) & 63];
    } else if (taille - i == 2) {
        unsigned v = (octets[i] << 16) | (octets[i + 1] << 8);
        sortie += alphabet[(v >> 18) & 63];
        sortie += alphabet[(v >> 12) & 63];
        sortie += alphabet[(v >> 6) & 63];
    }
    return sortie;
}

// Codes and tokens: 32 random bytes, URL-safe, so that they pass the editor's code check
// (letters, digits, "-" and "_").
std::optional<std::string> aleatoire() {
    std::array<unsigned char, 32> octets{};
    // RAND_bytes returns 1 on success; any other result gives no value, which the callers answer
    // with a 500.
    if (RAND_bytes(octets.data(), static_cast<int>(octets.size())) != 1)
        return std::nullopt;
    return base64url(octets.data(), octets.size());
}

// Computes the S256 challenge of a verifier: the SHA-256 of its bytes in unpadded base64url, so 32
// digest bytes give 43 characters, the length appareil requires.
std::optional<std::string> defi_s256(std::string_view verificateur) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> empreinte{};
    unsigned int taille = 0;
    if (EVP_Digest(verificateur.data(), verificateur.size(), empreinte.data(), &taille,
                   EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    return base64url(empreinte.data(), taille);
}

// Different lengths return false at once; equal lengths go through CRYPTO_memcmp, whose run time
// does not depend on where the bytes differ.
bool egaux_en_temps_constant(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Keeps letters, digits and - . _ ~ and writes every other byte as % and two upper-case hex
// digits, one byte at a time: a space becomes %20 and a two-byte UTF-8 character becomes two
// escapes.
std::string encoder_pourcent(std::string_view texte) {
    static constexpr char hexa[] = "0123456789ABCDEF";
    std::string sortie;
    for (unsigned char c : texte) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            sortie += static_cast<char>(c);
        } else {
            sortie += '%';
            sortie += hexa[c >> 4];
            sortie += hexa[c & 15];
        }
    }
    return sortie;
}

// Current UTC time to the second with a Z suffix; the 20-character result fits easily in the
// 32-byte buffer.
std::string maintenant_iso() {
    auto t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&t, &utc);
    std::array<char, 32> texte{};
    std::strftime(texte.data(), texte.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return texte.data();
}

// Callers pass fixed text, which goes in as is as both the title and the heading.
std::string page_html(std::string_view titre, std::string_view message) {
    std::string page = "<!doctype html><meta charset=\"utf-8\"><title>";
    page += titre;
    page += "</title><body style=\"font:16px/1.5 system-ui;margin:4rem auto;max-width:32rem;"
            "text-align:center\"><h1 style=\"font-size:1.25rem\">";
    page += titre;
    page += "</h1><p>";
    page += message;
    page += "</p></body>";
    return page;
}

// Sets the status and a {"error": code} body; void handlers return its result directly to end
// early.
void erreur_json(httplib::Response& res, int statut, std::string_view code) {
    res.status = statut;
    json::Value corps = {{"error", code}};
    res.set_content(json::write_compact(corps), type_json);
}

// Accepts 1 to 5 decimal digits with a value from 1 to 65535: 99999 fails on range, 123456 on
// length, and the length limit keeps the sum well inside int.
bool port_valide(std::string_view texte) {
    if (texte.empty() || texte.size() > 5)
        return false;
    int port = 0;
    for (char c : texte) {
        if (c < '0' || c > '9')
            return false;
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535;
}

// The control endpoints read their form themselves, through the server's content reader: the
// server's own reading waits for the connection to end when a POST carries neither
// Content-Length nor Transfer-Encoding (such a request has no body), and refuses form bodies over
// 8 KiB, which a rule carrying a whole piece exceeds.
constexpr std::size_t formulaire_max = 16 * 1024 * 1024;

using TraitementControle = std::function<void(const Parametres&, httplib::Response&)>;

// Registers a POST handler that merges the query's parameters with a URL-encoded form body into
// one Parametres before calling the handler.
void route_controle(httplib::Server& serveur, const std::string& chemin,
                    TraitementControle traitement) {
    serveur.Post(chemin, [traitement = std::move(traitement)](const httplib::Request& req,
                                                              httplib::Response& res,
                                                              const httplib::ContentReader& lire) {
        Parametres parametres(req.params.begin(), req.params.end());
        // Without either header the request has no body, so nothing is read and only the query
        // counts.
        if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) {
            std::string corps;
            bool trop_long = false;
            // Read to the end even past the limit, so that the connection stays usable.
            const bool lu = lire([&](const char* donnees, std::size_t n) {
                // Past the limit, later chunks are dropped but still consumed, because returning
                // true keeps the reader going to the end.
                if (corps.size() + n > formulaire_max)
                    trop_long = true;
                else
                    corps.append(donnees, n);
                return true;
            });
            // A failed read gives 400; an over-long body gives 413, decided only after the whole
            // body has gone through.
            if (!lu)
                return erreur_json(res, 400, "corps illisible");
            if (trop_long)
                return erreur_json(res, 413, "corps trop long");
            // A body of any other content type is read and ignored, so its parameters come from
            // the query alone.
            if (req.get_header_value("Content-Type")
                    .starts_with("application/x-www-form-urlencoded"))
                parametres.merge(lire_requete(corps));
        }
        traitement(parametres, res);
    });
}

// The first value given for `cle` (the query's before the form's), or the empty text.
std::string premiere_valeur(const Parametres& parametres, const std::string& cle) {
    // lower_bound lands on the first entry not less than cle; its value is used only when that
    // entry's key is exactly cle.
    const auto it = parametres.lower_bound(cle);
    return it == parametres.end() || it->first != cle ? std::string() : it->second;
}

// A pending pairing code: the S256 challenge it was issued for and the steady-clock instant after
// which it is refused.
struct CodeEnAttente {
    std::string defi;
    std::chrono::steady_clock::time_point expiration;
};

// Whether a route needs a valid bearer token (Porteur) or is open to anyone (Libre).
enum class Acces : unsigned char { Libre, Porteur };

} // namespace

// State shared by the listening thread and the handler threads; the members from verrou down are
// read and written only under verrou.
struct Maison::Etat {
    Options options;
    httplib::Server serveur;
    std::thread fil;
    // Set by the listening thread once listen_after_bind returns; arreter keeps calling stop until
    // it is true.
    std::atomic<bool> fil_termine{false};
    int port = 0;
    // Serialises arreter, so an explicit call and the destructor never join the thread twice.
    std::mutex arret_verrou;

    mutable std::mutex verrou;
    std::condition_variable reveil;
    bool arret = false;
    std::size_t retenues = 0;
    std::uint64_t relaches = 0; // how many times the held answers were let go
    Foyer foyer;
    std::vector<Regle> regles;
    std::vector<std::string> jetons;
    std::map<std::string, CodeEnAttente> codes;
    // When true, appareil alters the state it sends back in the pairing redirect.
    bool faux_etat = false;
    std::vector<Trace> journal;

    using Traitement = std::function<void(const httplib::Request&, httplib::Response&)>;

    void route(const char* methode, const std::string& motif, Acces acces, Traitement traitement);
    bool appliquer_regle(std::string_view methode, std::string_view chemin, httplib::Response& res);
    std::string autorisation(const httplib::Request& req) const;
    void installer_routes();

    void liste(Etagere etagere, httplib::Response& res);
    void piece(Etagere etagere, const httplib::Request& req, httplib::Response& res);
    void enregistrer(Etagere etagere, const httplib::Request& req, httplib::Response& res);
    void appareil(const httplib::Request& req, httplib::Response& res);
    void echange(const httplib::Request& req, httplib::Response& res);
    void controle_regle(const Parametres& parametres, httplib::Response& res);
    void controle_journal(httplib::Response& res) const;
    std::expected<void, std::string> remise();
    void relacher();
};

void Maison::Etat::route(const char* methode, const std::string& motif, Acces acces,
                         Traitement traitement) {
    // Every served route goes through the switches first, then the bearer check.
    auto gestionnaire = [this, methode, acces, traitement = std::move(traitement)](
                            const httplib::Request& req, httplib::Response& res) {
        // A rule that replaces the answer skips both the token check and the handler; a rule that
        // only delays lets them run after its wait.
        if (!appliquer_regle(methode, req.path, res)) {
            // Only the exact result "valide" passes; a missing header and a refused token both
            // give 401.
            if (acces == Acces::Porteur && autorisation(req) != "valide") {
                res.set_header("WWW-Authenticate", "Bearer");
                erreur_json(res, 401, "unauthorized");
            } else {
                traitement(req, res);
            }
        }
        // Noted before the answer leaves (the server's logger runs after it is sent), so that a
        // client reading the journal right after its answer finds its request there.
        Trace trace{req.method, req.target, autorisation(req), res.status == -1 ? 200 : res.status,
                    req.body};
        // A status left at -1 by every step is journaled as 200; the authorisation recorded is the
        // same aucune, refusee or valide string the check uses.
        std::lock_guard garde(verrou);
        journal.push_back(std::move(trace));
    };
    // Only GET, PUT and POST are used here; any other method string would register as POST.
    std::string_view m = methode;
    if (m == "GET")
        serveur.Get(motif, gestionnaire);
    else if (m == "PUT")
        serveur.Put(motif, gestionnaire);
    else
        serveur.Post(motif, gestionnaire);
}

// Returns true when the rule has written the answer itself, false when the route should carry on.
bool Maison::Etat::appliquer_regle(std::string_view methode, std::string_view chemin,
                                   httplib::Response& res) {
    Regle regle;
    {
        std::lock_guard garde(verrou);
        // The newest rule wins, so that a test can narrow a broad one.
        auto it = std::find_if(regles.rbegin(), regles.rend(),
                               [&](const Regle& r) { return r.concerne(methode, chemin); });
        if (it == regles.rend())
            return false;
        // Copied out so the wait and the answer run without the lock, and so the erase below
        // leaves this copy intact.
        regle = *it;
        // A positive fois counts down and the rule is removed at zero; fois of zero or less never
        // runs out. std::next(it).base() turns the reverse iterator into the forward one for the
        // same element.
        if (it->fois > 0 && --it->fois == 0)
            regles.erase(std::next(it).base());
    }
    // The request counts in retenues for the whole wait, which /controle/retenues and
    // reponses_retenues report.
    if (regle.delai.count() > 0) {
        {
            std::lock_guard garde(verrou);
            ++retenues;
        }
        // A wait supplied through the options replaces the real one and is woken neither by
        // relacher nor by arreter.
        if (options.attente) {
            options.attente(regle.delai);
        } else {
            // Woken early when the server stops, so that stopping never waits on a slow answer,
            // and when a test lets the held answers go.
            std::unique_lock attente(verrou);
            // Recording relaches first means only a release after this point ends the wait early;
            // otherwise wait_for returns when the full delay has passed.
            const auto tour = relaches;
            reveil.wait_for(attente, regle.delai, [&] { return arret || relaches != tour; });
        }
        std::lock_guard garde(verrou);
        --retenues;
    }
    // A rule without a replacement answer only delayed the request.
    if (!regle.remplace_la_reponse())
        return false;
    res.status = *regle.statut;
    // A 1xx, 204 or 304 answer has no body: a client takes one sent anyway for the start of the
    // next answer on the connection.
    const bool sans_corps = res.status < 200 || res.status == 204 || res.status == 304;
    // The rule's status is set and nothing else is written.
    if (sans_corps)
        return true;
    // Without a body of its own, the rule answers with a JSON error carrying the forced status.
    if (regle.corps)
        res.set_content(*regle.corps, regle.type);
    else
        erreur_json(res, *regle.statut, "maison: réponse forcée");
    return true;
}

// Returns aucune with no header, refusee for another scheme or an unknown token, and valide
// otherwise; the "Bearer " prefix is matched case-sensitively.
std::string Maison::Etat::autorisation(const httplib::Request& req) const {
    if (!req.has_header("Authorization"))
        return "aucune";
    std::string valeur = req.get_header_value("Authorization");
    constexpr std::string_view prefixe = "Bearer ";
    if (!std::string_view(valeur).starts_with(prefixe))
        return "refusee";
    std::string_view jeton = std::string_view(valeur).substr(prefixe.size());
    std::lock_guard garde(verrou);
    bool connu = false;
    // Every accepted token is compared, with no early exit, so the time taken does not depend on
    // which one matches.
    for (const auto& accepte : jetons)
        connu |= egaux_en_temps_constant(jeton, accepte);
    return connu ? "valide" : "refusee";
}

// The lock covers the Foyer read, since enregistrer and remise change it from other threads.
void Maison::Etat::liste(Etagere etagere, httplib::Response& res) {
    std::lock_guard garde(verrou);
    res.set_content(foyer.liste(etagere), type_json);
}

void Maison::Etat::piece(Etagere etagere, const httplib::Request& req, httplib::Response& res) {
    std::optional<std::string> corps;
    {
        std::lock_guard garde(verrou);
        // matches[1] is the identifier captured by the route's ([^/]+) group.
        corps = foyer.piece(etagere, req.matches[1].str());
    }
    if (!corps)
        return erreur_json(res, 404, "not_found");
    res.set_content(*corps, type_json);
}

void Maison::Etat::enregistrer(Etagere etagere, const httplib::Request& req,
                               httplib::Response& res) {
    Foyer::Enregistrement resultat;
    {
        std::lock_guard garde(verrou);
        resultat = foyer.enregistrer_page(etagere, req.matches[1].str(), req.body);
    }
    // Each save outcome maps to a status: 200 with the save time, 404 with a different code for an
    // unknown entry and an unknown page, and 400 for an unusable body.
    switch (resultat) {
    case Foyer::Enregistrement::Fait: {
        json::Value corps = {{"updatedAt", maintenant_iso()}};
        res.set_content(json::write_compact(corps), type_json);
        return;
    }
    case Foyer::Enregistrement::PieceInconnue:
        return erreur_json(res, 404, "not_found");
    case Foyer::Enregistrement::PageInconnue:
        return erreur_json(res, 404, "page_not_found");
    case Foyer::Enregistrement::CorpsIllisible:
        return erreur_json(res, 400, "invalid_body");
    }
}

// The pairing page: the household approves the device at once and sends the browser back to the
// editor's loopback listener with a one-time code and the state it received.
void Maison::Etat::appareil(const httplib::Request& req, httplib::Response& res) {
    std::string port_ecoute = req.get_param_value("port");
    std::string etat = req.get_param_value("state");
    std::string defi = req.get_param_value("challenge");
    // A valid challenge is 43 characters, the unpadded base64url length of a SHA-256 digest; only
    // its length is checked here.
    if (!port_valide(port_ecoute) || etat.empty() || defi.size() != 43) {
        res.status = 400;
        res.set_content(
            page_html("Demande incomplète", "Cette demande d'appairage ne vient pas de l'éditeur."),
            type_html);
        return;
    }
    auto code = aleatoire();
    if (!code)
        return erreur_json(res, 500, "random");
    bool fausser = false;
    {
        std::lock_guard garde(verrou);
        // The code is stored with its challenge and an expiry a minute from now; it is removed
        // only by an exchange or a reset.
        codes[*code] = {defi, std::chrono::steady_clock::now() + validite_code};
        fausser = faux_etat;
    }
    // With faux_etat set, the state is prefixed, so the editor receives one that differs from what
    // it sent.
    if (fausser)
        etat = "autre-" + etat;
    // The 302 sends the browser to the editor's loopback callback; the HTML body is only for a
    // client that does not follow it.
    res.status = 302;
    res.set_header("Location", "http://127.0.0.1:" + port_ecoute + "/callback?code=" + *code +
                                   "&state=" + encoder_pourcent(etat));
    res.set_content(page_html("Appareil autorisé", "Retour vers l'éditeur…"), type_html);
}

// Trades a pairing code and its PKCE verifier for a new session token, answering with the token
// and the household's name.
void Maison::Etat::echange(const httplib::Request& req, httplib::Response& res) {
    auto corps = json::parse(req.body);
    if (!corps || !corps->is_object())
        return erreur_json(res, 400, "invalid_request");
    auto code = corps->find("code");
    auto verificateur = corps->find("code_verifier");
    if (code == corps->end() || !code->is_string() || verificateur == corps->end() ||
        !verificateur->is_string())
        return erreur_json(res, 400, "invalid_request");

    // The lock is held to the end, so finding the code, removing it and adding the token happen as
    // one step.
    std::lock_guard garde(verrou);
    auto attente = codes.find(code->get<std::string>());
    if (attente == codes.end())
        return erreur_json(res, 400, "invalid_code");
    // One exchange per code, whatever its outcome.
    CodeEnAttente trouve = attente->second;
    codes.erase(attente);
    // An expired code has already been erased here, so retrying it fails at the lookup with the
    // same invalid_code.
    if (std::chrono::steady_clock::now() > trouve.expiration)
        return erreur_json(res, 400, "invalid_code");
    // The verifier's S256 form must equal the stored challenge byte for byte.
    auto defi = defi_s256(verificateur->get<std::string>());
    if (!defi || !egaux_en_temps_constant(*defi, trouve.defi))
        return erreur_json(res, 400, "invalid_verifier");

    auto jeton = aleatoire();
    if (!jeton)
        return erreur_json(res, 500, "random");
    // The new token is accepted from now on, alongside those from the options and /controle/jeton,
    // until a reset.
    jetons.push_back(*jeton);
    json::Value reponse = {{"sessionToken", *jeton}, {"org", foyer.nom()}};
    res.set_content(json::write_compact(reponse), type_json);
}

// A rule added here applies from the next request; a malformed one gives 400 with lire_regle's
// message.
void Maison::Etat::controle_regle(const Parametres& parametres, httplib::Response& res) {
    auto regle = lire_regle(parametres);
    if (!regle)
        return erreur_json(res, 400, regle.error());
    std::lock_guard garde(verrou);
    regles.push_back(std::move(*regle));
    res.set_content(R"({"ok":true})", type_json);
}

// The journal is turned into JSON under the lock and written out after the lock is released.
void Maison::Etat::controle_journal(httplib::Response& res) const {
    json::Value traces = json::Value::array();
    {
        std::lock_guard garde(verrou);
        for (const auto& trace : journal)
            traces.push_back({{"methode", trace.methode},
                              {"cible", trace.cible},
                              {"autorisation", trace.autorisation},
                              {"statut", trace.statut},
                              {"corps", trace.corps}});
    }
    res.set_content(json::write_compact(traces), type_json);
}

// Template and piece routes need a bearer token, while content files, the pairing page and the
// exchange are open. The /controle routes bypass route(): no rule applies to them, no token is
// checked and no trace is kept.
void Maison::Etat::installer_routes() {
    for (auto [etagere, racine] : {std::pair{Etagere::Modeles, std::string("/api/modele")},
                                   std::pair{Etagere::Documents, std::string("/api/document")}}) {
        route("GET", racine, Acces::Porteur,
              [this, etagere](const auto&, auto& res) { liste(etagere, res); });
        // The id group excludes "/", so a deeper path never reaches piece or enregistrer.
        route("GET", racine + "/([^/]+)", Acces::Porteur,
              [this, etagere](const auto& req, auto& res) { piece(etagere, req, res); });
        route("PUT", racine + "/([^/]+)", Acces::Porteur,
              [this, etagere](const auto& req, auto& res) { enregistrer(etagere, req, res); });
    }
    // (.+) lets a content name hold any character, but only the names loaded from noms_contenus
    // are found.
    route("GET", "/api/contenu/(.+)", Acces::Libre, [this](const auto& req, auto& res) {
        std::optional<std::string> texte;
        {
            std::lock_guard garde(verrou);
            texte = foyer.contenu(req.matches[1].str());
        }
        if (!texte)
            return erreur_json(res, 404, "not_found");
        res.set_content(*texte, type_json);
    });
    route("GET", "/fr/device", Acces::Libre,
          [this](const auto& req, auto& res) { appareil(req, res); });
    route("POST", "/api/device/exchange", Acces::Libre,
          [this](const auto& req, auto& res) { echange(req, res); });

    route_controle(serveur, "/controle/regle",
                   [this](const Parametres& p, httplib::Response& res) { controle_regle(p, res); });
    // Any non-empty value becomes an accepted token, not only one issued by an exchange.
    route_controle(serveur, "/controle/jeton", [this](const Parametres& p, httplib::Response& res) {
        std::string valeur = premiere_valeur(p, "valeur");
        if (valeur.empty())
            return erreur_json(res, 400, "valeur : le jeton à accepter");
        std::lock_guard garde(verrou);
        jetons.push_back(std::move(valeur));
        res.set_content(R"({"ok":true})", type_json);
    });
    // etat must be exactly faux or juste; faux makes every later redirect from appareil carry an
    // altered state.
    route_controle(serveur, "/controle/appairage",
                   [this](const Parametres& p, httplib::Response& res) {
                       const std::string etat = premiere_valeur(p, "etat");
                       if (etat != "faux" && etat != "juste")
                           return erreur_json(res, 400, "etat : faux ou juste");
                       std::lock_guard garde(verrou);
                       faux_etat = etat == "faux";
                       res.set_content(R"({"ok":true})", type_json);
                   });
    // Reloads the data folder and resets the shared state; if the load fails, the current state is
    // kept and a 500 names the error.
    route_controle(serveur, "/controle/remise", [this](const Parametres&, httplib::Response& res) {
        auto fait = remise();
        if (!fait)
            return erreur_json(res, 500, fait.error());
        res.set_content(R"({"ok":true})", type_json);
    });
    route_controle(serveur, "/controle/relacher",
                   [this](const Parametres&, httplib::Response& res) {
                       relacher();
                       res.set_content(R"({"ok":true})", type_json);
                   });
    serveur.Get("/controle/journal",
                [this](const httplib::Request&, httplib::Response& res) { controle_journal(res); });
    // How many answers a delay holds now: a test waits for a request to be held before it sends
    // the next, so that the rules meet them in the order it means.
    serveur.Get("/controle/retenues", [this](const httplib::Request&, httplib::Response& res) {
        std::size_t n = 0;
        {
            std::lock_guard garde(verrou);
            n = retenues;
        }
        res.set_content(R"({"retenues":)" + std::to_string(n) + "}", type_json);
    });
}

Maison::Maison(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}

// The Foyer is loaded first, so a bad data folder fails before any socket is opened.
std::expected<std::unique_ptr<Maison>, std::string> Maison::demarrer(Options options) {
    auto foyer = Foyer::charger(options.donnees);
    if (!foyer)
        return std::unexpected(foyer.error());
    auto etat = std::make_unique<Etat>();
    etat->foyer = std::move(*foyer);
    // Rules and tokens are copied before the options move into the state, which keeps the
    // originals for remise to restore.
    etat->regles = options.regles;
    etat->jetons = options.jetons;
    etat->options = std::move(options);
    etat->installer_routes();
    // A client holding a keep-alive connection would otherwise delay the stop by five seconds.
    etat->serveur.set_keep_alive_timeout(1);

    // bind_to_any_port picks a free port; zero or below means binding failed.
    etat->port = etat->serveur.bind_to_any_port("127.0.0.1");
    if (etat->port <= 0)
        return std::unexpected("aucun port libre sur 127.0.0.1");
    // The socket already listens: a client that connects before the thread runs waits in the
    // backlog.
    etat->fil = std::thread([e = etat.get()] {
        // listen_after_bind returns once the server is stopped, and the flag then tells arreter
        // its stop was seen.
        e->serveur.listen_after_bind();
        e->fil_termine = true;
    });
    return std::unique_ptr<Maison>(new Maison(std::move(etat)));
}

// The joinable check in arreter makes this a no-op after an earlier explicit stop.
Maison::~Maison() {
    arreter();
}

int Maison::port() const {
    return etat_->port;
}

std::string Maison::origine() const {
    return "http://127.0.0.1:" + std::to_string(etat_->port);
}

void Maison::ajouter_regle(Regle regle) {
    std::lock_guard garde(etat_->verrou);
    etat_->regles.push_back(std::move(regle));
}

// The folder is read outside the lock, so requests keep being served from the old Foyer until the
// swap.
std::expected<void, std::string> Maison::Etat::remise() {
    auto relu = Foyer::charger(options.donnees);
    if (!relu)
        return std::unexpected(relu.error());
    std::lock_guard garde(verrou);
    foyer = std::move(*relu);
    // Rules and tokens added since start, pending codes and the journal are dropped; answers held
    // by a delay are not released.
    regles = options.regles;
    jetons = options.jetons;
    codes.clear();
    faux_etat = false;
    journal.clear();
    return {};
}

std::expected<void, std::string> Maison::remise() {
    return etat_->remise();
}

// Returns a copy taken under the lock, so the caller can read it while requests keep arriving.
std::vector<Trace> Maison::journal() const {
    std::lock_guard garde(etat_->verrou);
    return etat_->journal;
}

// Bumping relaches ends every wait that recorded the previous value; waits that start afterwards
// are not affected.
void Maison::Etat::relacher() {
    {
        std::lock_guard garde(verrou);
        ++relaches;
    }
    reveil.notify_all();
}

void Maison::relacher() {
    etat_->relacher();
}

std::size_t Maison::reponses_retenues() const {
    std::lock_guard garde(etat_->verrou);
    return etat_->retenues;
}

// Setting arret under verrou before notifying wakes every answer held by a delay, so the server's
// threads can finish.
void Maison::arreter() {
    std::lock_guard garde(etat_->arret_verrou);
    // Once joined, fil is no longer joinable, so any later call returns here.
    if (!etat_->fil.joinable())
        return;
    {
        std::lock_guard etat_garde(etat_->verrou);
        etat_->arret = true;
    }
    etat_->reveil.notify_all();
    // The server ignores a stop that comes before its loop has started: repeat it until the
    // loop has seen one, or the join below would wait for ever.
    while (!etat_->fil_termine) {
        etat_->serveur.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    etat_->fil.join();
}

} // namespace ormelis::maison
