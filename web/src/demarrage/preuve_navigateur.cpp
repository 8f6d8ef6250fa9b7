/*
 * Runs the browser self-test. It opens a loopback listener and builds the pairing URL with fixed
 * state, challenge and name, then moves that URL's query onto the listener's address and opens it
 * in the browser. Until the budget runs out it accepts connections one at a time: any request line
 * without "/fr/device" gets an empty 204 answer, and the wait goes on. The first request for
 * /fr/device gets the page and decides the exit code, according to whether the four parameters
 * appear as sent.
 */
#include "demarrage/preuve_navigateur.hpp"

#include "plateforme/appairage.hpp"
#include "plateforme/ecouteur.hpp"
#include "systeme/bouclage.hpp"
#include "text/unicode.hpp"

#include <algorithm>
#include <cstdio>

namespace ormelis::demarrage {

namespace {

using horloge = std::chrono::steady_clock;

// Closes the connection with no body, for requests that are not the proof page.
constexpr std::string_view reponse_204 = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";

// The name parameter in its sent form, compared as text so that nothing is decoded.
constexpr std::string_view nom_encode = "Pr%C3%A9paration%20d%27essai";

// Each connection gets this long to send its line and take its answer. The overall deadline does
// not cap it, so the last connection can run up to 5 s past the budget.
constexpr std::chrono::milliseconds delai_connexion{5'000};

const std::string& reponse_200() {
    // Built once, on first use, and reused for any later answer.
    static const std::string r = plateforme::reponse_page(page_preuve);
    return r;
}

void ecrire(std::string_view texte) {
    std::string ligne = "[preuve-navigateur] ";
    ligne += texte;
    ligne += '\n';
    std::fputs(ligne.c_str(), stderr);
}

int echec(std::string_view raison) {
    std::string t = "ECHEC : ";
    t += raison;
    ecrire(t);
    return 1;
}

bool contient(std::string_view texte, std::string_view motif) {
    return texte.find(motif) != std::string_view::npos;
}

} // namespace

std::string url_de_preuve(std::uint16_t port, std::string_view url_appairage) {
    constexpr std::string_view repere = "/fr/device";
    std::string_view suite;
    if (const auto i = url_appairage.find(repere); i != std::string_view::npos) {
        suite = url_appairage.substr(i + repere.size());
        suite = suite.substr(0, suite.find(repere));
    }
    std::string url = "http://127.0.0.1:";
    url += std::to_string(port);
    url += repere;
    url += suite;
    return url;
}

bool quatre_parametres_intacts(std::string_view ligne, std::uint16_t port) {
    std::string port_attendu = "port=";
    port_attendu += std::to_string(port);
    std::string etat = "state=";
    etat += etat_preuve;
    std::string defi = "challenge=";
    defi += defi_preuve;
    std::string nom = "name=";
    nom += nom_encode;
    // Each parameter is looked for anywhere in the line, so their order in the query does not
    // matter.
    return contient(ligne, port_attendu) && contient(ligne, etat) && contient(ligne, defi) &&
           contient(ligne, nom);
}

int preuve_navigateur(std::chrono::milliseconds budget) {
    auto ecouteur = plateforme::Ecouteur::ouvrir();
    if (!ecouteur)
        return echec(ecouteur.error());
    const auto port = ecouteur->port();
    const auto url =
        url_de_preuve(port, plateforme::url_appairage(port, etat_preuve, defi_preuve, nom_preuve));
    if (auto ouvert = plateforme::ouvrir_navigateur(url); !ouvert)
        return echec(ouvert.error());

    // The listener is non-blocking; instead of spinning on accept, each look waits for a
    // connection until the deadline, and answers one as soon as it comes.
    const auto fin = horloge::now() + budget;
    while (horloge::now() < fin) {
        auto pret = systeme::attendre_pret(ecouteur->fd(), systeme::Attente::Lecture,
                                           plateforme::reste_avant(fin));
        // A failed wait or a timeout goes back to the loop, which then checks the deadline.
        if (!pret || !*pret)
            continue;
        auto connexion = systeme::accepter(ecouteur->fd());
        // An accept error, or nothing to accept, leads to another wait.
        if (!connexion || !*connexion)
            continue;
        const int fd = (*connexion)->get();
        const auto fin_connexion = horloge::now() + delai_connexion;
        const auto ligne = plateforme::lire_ligne_de_requete(fd, fin_connexion);
        // A connection that sends no line before its own deadline is left, and the wait goes on.
        if (!ligne)
            continue;
        // The favicon, a preconnection that speaks after all: not the page.
        if (!contient(*ligne, "/fr/device")) {
            plateforme::repondre_a_la_connexion(fd, reponse_204, fin_connexion);
            continue;
        }
        // Checked before answering; the page is sent even on failure, so the tab shows its message
        // either way.
        const bool intacts = quatre_parametres_intacts(*ligne, port);
        plateforme::repondre_a_la_connexion(fd, reponse_200(), fin_connexion);
        std::string recu = "reçu par le navigateur : ";
        // The trailing CR/LF is trimmed before the line is logged.
        recu += text::trim_white_space_end(*ligne);
        ecrire(recu);
        ecrire(intacts ? "OK — les quatre paramètres ont survécu"
                       : "ECHEC — l'URL est arrivée amputée");
        return intacts ? 0 : 1;
    }
    return echec("le navigateur n'a jamais appelé");
}

} // namespace ormelis::demarrage
