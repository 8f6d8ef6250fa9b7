#include "plateforme/client_curl.hpp"

#include "systeme/causes.hpp"
#include "systeme/texte.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <curl/curl.h>
#include <mutex>
#include <netinet/in.h>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace ormelis::plateforme {

namespace {

using systeme::egal_sans_casse;

struct LibereUrl {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, LibereUrl>;

struct LibereTexteCurl {
    void operator()(char* s) const { curl_free(s); }
};

struct LibereListe {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct LiberePoignee {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
// An easy handle, owned from its creation: whatever happens between its taking and its return to
// the pool, it is never lost.
using Poignee = std::unique_ptr<CURL, LiberePoignee>;

// libcurl's failures, said in French for the screens; its own text stays for a code the table
// does not know.
std::string en_francais(CURLcode rc, const char* texte_curl = nullptr) {
    return systeme::cause_curl(
        rc, texte_curl != nullptr && texte_curl[0] != '\0' ? texte_curl : curl_easy_strerror(rc));
}

std::string en_francais(CURLUcode rc) {
    return systeme::cause_adresse_curl(rc, curl_url_strerror(rc));
}

std::expected<Url, std::string> analyser(const std::string& texte) {
    Url url(curl_url());
    if (!url)
        return std::unexpected(en_francais(CURLUE_OUT_OF_MEMORY));
    if (auto rc = curl_url_set(url.get(), CURLUPART_URL, texte.c_str(), 0); rc != CURLUE_OK)
        return std::unexpected(en_francais(rc));
    return url;
}

std::string partie(CURLU* url, CURLUPart p, unsigned drapeaux = 0) {
    char* brut = nullptr;
    if (curl_url_get(url, p, &brut, drapeaux) != CURLUE_OK || brut == nullptr)
        return {};
    std::unique_ptr<char, LibereTexteCurl> garde(brut);
    return std::string(brut);
}

bool hote_de_bouclage(std::string hote) {
    if (egal_sans_casse(hote, "localhost"))
        return true;
    if (hote.size() > 2 && hote.front() == '[' && hote.back() == ']') {
        hote = hote.substr(1, hote.size() - 2);
        in6_addr a6{};
        return ::inet_pton(AF_INET6, hote.c_str(), &a6) == 1 && IN6_IS_ADDR_LOOPBACK(&a6);
    }
    in_addr a4{};
    return ::inet_pton(AF_INET, hote.c_str(), &a4) == 1 && (ntohl(a4.s_addr) >> 24) == 127;
}

bool valeur_permise(std::string_view v) {
    return std::ranges::none_of(v, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

bool est_redirection(int statut) {
    return statut == 301 || statut == 302 || statut == 303 || statut == 307 || statut == 308;
}

// What one transfer collects through libcurl's callbacks. The callbacks never let an exception
// out (libcurl is C): what goes wrong in them is noted here, and the transfer stopped.
struct Collecte {
    int statut = 0;
    bool tete_finale = false; // the head of the final (not 1xx) response has been received
    bool abandon = false;     // we stopped the transfer ourselves, not wanting the body
    bool tout_lire = false;   // the body of any status is wanted
    std::size_t corps_max = 0;
    bool trop_grand = false;      // stopped: the body is longer than corps_max
    bool memoire_epuisee = false; // stopped: the body could not be kept
    std::string corps;

    [[nodiscard]] bool corps_voulu() const { return tout_lire || (statut >= 200 && statut <= 299); }
};

// The value of a "Content-Length" header line, when it is one and its value is a number.
std::optional<std::uint64_t> longueur_annoncee(std::string_view ligne) {
    constexpr std::string_view nom = "content-length:";
    if (ligne.size() < nom.size() || !egal_sans_casse(ligne.substr(0, nom.size()), nom))
        return std::nullopt;
    ligne.remove_prefix(nom.size());
    while (!ligne.empty() && (ligne.front() == ' ' || ligne.front() == '\t'))
        ligne.remove_prefix(1);
    std::uint64_t valeur = 0;
    const auto [fin, erreur] = std::from_chars(ligne.data(), ligne.data() + ligne.size(), valeur);
    if (erreur == std::errc::result_out_of_range)
        return UINT64_MAX;
    if (erreur != std::errc())
        return std::nullopt;
    return valeur;
}

size_t sur_entete(char* texte, size_t taille, size_t n, void* donnees) noexcept {
    auto& c = *static_cast<Collecte*>(donnees);
    const std::string_view ligne(texte, taille * n);
    if (ligne.starts_with("HTTP/")) {
        const auto espace = ligne.find(' ');
        c.statut = 0;
        c.tete_finale = false;
        for (std::size_t i = espace + 1; espace != std::string_view::npos && i < ligne.size() &&
                                         i < espace + 4 && ligne[i] >= '0' && ligne[i] <= '9';
             ++i)
            c.statut = c.statut * 10 + (ligne[i] - '0');
    } else if ((ligne == "\r\n" || ligne == "\n") && c.statut >= 200) {
        c.tete_finale = true;
    } else if (c.statut >= 200 && c.corps_voulu()) {
        // A body announced longer than the bound is refused before its first byte.
        if (const auto longueur = longueur_annoncee(ligne); longueur && *longueur > c.corps_max) {
            c.tete_finale = true;
            c.trop_grand = true;
            return 0;
        }
    }
    return taille * n;
}

size_t sur_corps(char* texte, size_t taille, size_t n, void* donnees) noexcept {
    auto& c = *static_cast<Collecte*>(donnees);
    c.tete_finale = true;
    // Only a 2xx body is of any use, unless the caller asked for every body.
    if (!c.corps_voulu()) {
        c.abandon = true;
        return 0;
    }
    const std::size_t octets = taille * n;
    if (octets > c.corps_max - c.corps.size()) {
        c.trop_grand = true;
        return 0;
    }
    try {
        c.corps.append(texte, octets);
    } catch (...) {
        // Nothing may unwind through libcurl's C frames.
        c.memoire_epuisee = true;
        return 0;
    }
    return octets;
}

struct Echange {
    ReponseHttp reponse;
    std::string redirection; // absolute, when the answer names one
};

} // namespace

struct ClientCurl::Etat {
    ReglagesHttp reglages;
    std::mutex verrou;
    // Idle handles: each keeps its own live connections, so taking one back reuses them.
    std::vector<Poignee> libres;

    Poignee prendre() {
        {
            std::lock_guard garde(verrou);
            if (!libres.empty()) {
                Poignee h = std::move(libres.back());
                libres.pop_back();
                return h;
            }
        }
        return Poignee(curl_easy_init());
    }

    void rendre(Poignee h) noexcept {
        curl_easy_reset(h.get());
        std::lock_guard garde(verrou);
        try {
            libres.push_back(std::move(h));
        } catch (const std::bad_alloc&) {
            // No room to keep it (the push left it untouched): it goes, its connections with it.
            h.reset();
        }
    }

    std::expected<Echange, ErreurHttp> un_echange(const RequeteHttp& requete,
                                                  std::chrono::steady_clock::time_point fin);
};

std::expected<Echange, ErreurHttp>
ClientCurl::Etat::un_echange(const RequeteHttp& requete,
                             std::chrono::steady_clock::time_point fin) {
    auto envoi = [](std::string texte) {
        return std::unexpected(ErreurHttp{ErreurHttp::Etape::Envoi, std::move(texte)});
    };
    auto url = analyser(requete.url);
    if (!url)
        return envoi(url.error());
    const bool avec_jeton = std::ranges::any_of(
        requete.entetes, [](const auto& e) { return egal_sans_casse(e.first, "Authorization"); });
    if (avec_jeton && !transport_sur_pour_jeton(requete.url))
        return envoi("jeton de session non envoyé : connexion non chiffrée vers " +
                     partie(url->get(), CURLUPART_HOST));

    std::unique_ptr<curl_slist, LibereListe> entetes;
    auto ajouter = [&](const std::string& ligne) {
        curl_slist* suite = curl_slist_append(entetes.get(), ligne.c_str());
        if (suite == nullptr)
            return false;
        (void)entetes.release();
        entetes.reset(suite);
        return true;
    };
    for (const auto& [nom, valeur] : requete.entetes) {
        if (nom.empty() || !valeur_permise(nom) || !valeur_permise(valeur) ||
            nom.find(':') != std::string::npos)
            return envoi("en-tête non valable : " + (valeur_permise(nom) ? nom : std::string()));
        if (!ajouter(std::string(nom).append(": ").append(valeur)))
            return envoi(en_francais(CURLE_OUT_OF_MEMORY));
    }
    // A body is sent at once, without waiting for a 100 Continue that some servers never send.
    if (requete.corps && !ajouter("Expect:"))
        return envoi(en_francais(CURLE_OUT_OF_MEMORY));

    Poignee poignee = prendre();
    if (!poignee)
        return envoi(en_francais(CURLE_FAILED_INIT));
    CURL* const h = poignee.get();

    char erreur[CURL_ERROR_SIZE] = {};
    Collecte collecte;
    collecte.tout_lire = requete.corps_de_tout_statut;
    collecte.corps_max = reglages.corps_max;
    const long lenteur_s =
        std::max<long>(1, static_cast<long>((reglages.lenteur.count() + 999) / 1000));
    curl_easy_setopt(h, CURLOPT_CURLU, url->get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(reglages.connexion.count()));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, lenteur_s);
    // What is left of the whole exchange's time; at least 1 ms, since 0 would mean no limit.
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        fin - std::chrono::steady_clock::now());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(std::max<std::int64_t>(1, reste.count())));
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erreur);
    // A proxy cannot reach this machine's loopback, and must never see a token over plain http.
    if (hote_de_bouclage(partie(url->get(), CURLUPART_HOST)))
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    if (requete.methode == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (requete.corps) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(requete.corps->size()));
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, requete.corps->data());
        }
        if (requete.methode != "POST")
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, requete.methode.c_str());
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, entetes.get());
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &sur_entete);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &collecte);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &sur_corps);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collecte);

    const CURLcode rc = curl_easy_perform(h);
    std::expected<Echange, ErreurHttp> resultat;
    if (rc == CURLE_WRITE_ERROR && collecte.trop_grand) {
        resultat = std::unexpected(ErreurHttp{ErreurHttp::Etape::Taille,
                                              texte_corps_trop_grand(reglages.corps_max),
                                              collecte.statut});
    } else if (rc == CURLE_WRITE_ERROR && collecte.memoire_epuisee) {
        resultat = std::unexpected(ErreurHttp{ErreurHttp::Etape::Corps,
                                              en_francais(CURLE_OUT_OF_MEMORY), collecte.statut});
    } else if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && collecte.abandon)) {
        long statut = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &statut);
        Echange e;
        e.reponse.statut = static_cast<int>(statut);
        if ((statut >= 200 && statut <= 299) || requete.corps_de_tout_statut)
            e.reponse.corps = std::move(collecte.corps);
        char* redirection = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirection) == CURLE_OK &&
            redirection != nullptr)
            e.redirection = redirection;
        resultat = std::move(e);
    } else {
        std::string texte = en_francais(rc, erreur);
        // Out of time is the connection failing, whether or not the head had come: a household
        // that trickles its body is as unreachable as one that never answers.
        const bool corps = collecte.tete_finale && rc != CURLE_OPERATION_TIMEDOUT;
        resultat =
            std::unexpected(ErreurHttp{corps ? ErreurHttp::Etape::Corps : ErreurHttp::Etape::Envoi,
                                       std::move(texte), corps ? collecte.statut : 0});
    }
    // The reset drops every pointer into this frame (URL, headers, buffers) and keeps the
    // connections.
    rendre(std::move(poignee));
    return resultat;
}

ClientCurl::ClientCurl(std::unique_ptr<Etat> etat) : etat_(std::move(etat)) {}
ClientCurl::~ClientCurl() = default;

std::expected<std::unique_ptr<ClientCurl>, std::string> ClientCurl::creer(ReglagesHttp reglages) {
    static std::once_flag une_fois;
    static CURLcode initialisation = CURLE_OK;
    std::call_once(une_fois, [] { initialisation = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (initialisation != CURLE_OK)
        return std::unexpected(en_francais(initialisation));
    auto etat = std::make_unique<Etat>();
    etat->reglages = reglages;
    return std::unique_ptr<ClientCurl>(new ClientCurl(std::move(etat)));
}

std::expected<ReponseHttp, ErreurHttp> ClientCurl::envoyer(const RequeteHttp& requete) {
    RequeteHttp courante = requete;
    const auto fin = std::chrono::steady_clock::now() + etat_->reglages.total;
    for (int saut = 0;; ++saut) {
        auto echange = etat_->un_echange(courante, fin);
        if (!echange)
            return std::unexpected(std::move(echange).error());
        const int statut = echange->reponse.statut;
        // Another origin could be anybody: the answer stands as it is, and nothing of the
        // request (its token above all) goes there.
        if (!est_redirection(statut) || saut >= etat_->reglages.redirections_max ||
            echange->redirection.empty() || !meme_origine(courante.url, echange->redirection))
            return std::move(echange->reponse);
        courante.url = echange->redirection;
        if (statut == 303 || ((statut == 301 || statut == 302) && courante.methode == "POST")) {
            courante.methode = "GET";
            courante.corps.reset();
            std::erase_if(courante.entetes,
                          [](const auto& e) { return egal_sans_casse(e.first, "Content-Type"); });
        }
    }
}

std::expected<std::unique_ptr<ClientHttp>, std::string> nouveau_client_curl() {
    auto client = ClientCurl::creer();
    if (!client)
        return std::unexpected(std::move(client).error());
    return std::unique_ptr<ClientHttp>(std::move(*client));
}

std::string texte_corps_trop_grand(std::size_t corps_max) {
    constexpr std::size_t mega = std::size_t{1000} * 1000;
    const std::string borne = corps_max % mega == 0 && corps_max > 0
                                  ? std::to_string(corps_max / mega) + " Mo"
                                  : std::to_string(corps_max) + " octets";
    return "La réponse de la maison dépasse " + borne + " : elle n'est pas lue.";
}

bool transport_sur_pour_jeton(const std::string& url) {
    auto analyse = analyser(url);
    if (!analyse)
        return false;
    const std::string schema = partie(analyse->get(), CURLUPART_SCHEME);
    if (egal_sans_casse(schema, "https"))
        return true;
    return egal_sans_casse(schema, "http") &&
           hote_de_bouclage(partie(analyse->get(), CURLUPART_HOST));
}

bool meme_origine(const std::string& a, const std::string& b) {
    auto ua = analyser(a);
    auto ub = analyser(b);
    if (!ua || !ub)
        return false;
    auto cle = [](CURLU* u, CURLUPart p) { return partie(u, p, CURLU_DEFAULT_PORT); };
    const std::string schema = cle(ua->get(), CURLUPART_SCHEME);
    return !schema.empty() && egal_sans_casse(schema, cle(ub->get(), CURLUPART_SCHEME)) &&
           egal_sans_casse(cle(ua->get(), CURLUPART_HOST), cle(ub->get(), CURLUPART_HOST)) &&
           cle(ua->get(), CURLUPART_PORT) == cle(ub->get(), CURLUPART_PORT);
}

} // namespace ormelis::plateforme
