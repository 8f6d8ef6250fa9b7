#include "plateforme/ecouteur.hpp"

#include "systeme/bouclage.hpp"
#include "systeme/texte.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <openssl/crypto.h>
#include <span>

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

// The end of the run of characters from `i` that are (or are not) white space.
std::size_t fin_de_suite(std::string_view ligne, std::size_t i, bool blancs) {
    while (i < ligne.size()) {
        const auto [c, n] = systeme::point_de_code_a(ligne, i);
        if (systeme::est_blanc(c) != blancs)
            break;
        i += n;
    }
    return i;
}

const std::string page_acceptee =
    reponse_bouclage("Appareil autorisé", "Vous pouvez fermer cet onglet et revenir à l'éditeur.");
const std::string page_refusee =
    reponse_bouclage("Rien à voir ici", "Cette page attend une autorisation Zorvane.");

} // namespace

std::chrono::milliseconds reste_avant(horloge::time_point fin) {
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(fin - horloge::now()));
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
    ligne = systeme::sans_blancs_a_la_fin(ligne);
    if (!ligne.starts_with("GET "))
        return std::nullopt;
    // The target: the next run of characters that are not white space.
    const std::size_t i = fin_de_suite(ligne, 4, true);
    const std::size_t j = fin_de_suite(ligne, i, false);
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

} // namespace ormelis::plateforme
