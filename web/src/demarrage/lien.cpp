#include "demarrage/lien.hpp"

#include "systeme/lancer_detache.hpp"
#include "systeme/texte.hpp"
#include "text/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace ormelis::demarrage {

// Splits the chain on single blanks and compares each piece with the encoded link. Example: chaine
// "a b" and lien "b": "a" fails, the rest becomes "b" and matches. An empty chain gives false
// without any comparison.
bool dans_la_chaine(std::string_view chaine, std::string_view lien) {
    // Compared encoded: an encoded link holds no blank, and nothing needs decoding.
    const auto cherche = systeme::encoder_pourcent(lien);
    while (!chaine.empty()) {
        const auto blanc = chaine.find(' ');
        if (chaine.substr(0, blanc) == cherche)
            return true;
        // With no blank left, the piece just compared was the last one, and the loop ends on an
        // empty view.
        chaine = blanc == std::string_view::npos ? std::string_view{} : chaine.substr(blanc + 1);
    }
    return false;
}

// The blank only goes between links, so an empty chain gives the encoded link alone, with no
// leading blank.
std::string chaine_avec(std::string_view chaine, std::string_view lien) {
    std::string suite(chaine);
    if (!suite.empty())
        suite += ' ';
    suite += systeme::encoder_pourcent(lien);
    return suite;
}

void lancer_programme(const std::string& programme, const std::string& lien,
                      const std::string& chaine) {
    // The link is the child's one argument, and the environment entry reads
    // "ORMELIS_LIEN_TRANSMIS=" followed by the chain; the launch result is dropped.
    const std::array arguments{lien};
    const std::array marque{std::string(variable_lien_transmis) + "=" + chaine};
    (void)systeme::lancer_detache(programme, arguments, marque);
}

std::optional<std::string_view> hote_zorv(std::string_view candidat) {
    constexpr std::string_view schema = "zorv://";
    if (!candidat.starts_with(schema))
        return std::nullopt;
    candidat.remove_prefix(schema.size());
    return candidat.substr(0, candidat.find_first_of("/?#"));
}

std::string cle_application(std::string_view hote) {
    std::string cle = "HKCU\\Software\\Zorvane\\apps\\";
    cle += hote;
    return cle;
}

std::string programme_de_sortie_reg(std::string_view sortie) {
    // The output is made valid UTF-8 before searching, so stray bytes do not stop the scan of
    // later lines.
    const std::string texte = text::utf8_with_replacement(sortie);
    std::string_view reste = texte;
    constexpr std::string_view type = "REG_SZ";
    while (!reste.empty()) {
        const auto fin = reste.find('\n');
        std::string_view ligne = reste.substr(0, fin);
        reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
        // Lines ending in CRLF lose the CR, so it is not kept at the end of the program path.
        if (ligne.ends_with('\r'))
            ligne.remove_suffix(1);
        const auto position = ligne.find(type);
        if (position == std::string_view::npos)
            continue;
        ligne.remove_prefix(position + type.size());
        // Example line "    (Default)    REG_SZ    C:\app\run.exe" gives "C:\app\run.exe" once the
        // blanks around it are trimmed.
        return std::string(text::trim_white_space(ligne.substr(0, ligne.find(type))));
    }
    return {};
}

Routage router_lien(const std::optional<std::string>& candidat,
                    const systeme::ExecuteurReg& executer, const LanceurProgramme& lancer,
                    const CeProgramme& ce_programme, const CompteurRenvois& compter,
                    std::string_view chaine) {
    if (!candidat)
        return Routage::Editeur;
    const auto hote = hote_zorv(*candidat);
    // A missing scheme, an empty host, or "ormelis" in any letter case all leave the link to the
    // editor.
    if (!hote || hote->empty() || systeme::egal_sans_casse(*hote, "ormelis"))
        return Routage::Editeur;
    // The host is looked up exactly as it was compared. A key name cannot hold a backslash: the
    // registry would read another key than this host's ("ormelis\" would become "ormelis"), so
    // no program is registered for it.
    if (hote->find('\\') != std::string_view::npos)
        return Routage::Fin;

    // "reg query <key> /ve" reads the key's default (unnamed) value.
    const std::array<std::string, 3> arguments{"query", cle_application(*hote), "/ve"};
    const auto sortie = executer(arguments);
    // A reg that could not run, or a non-zero exit such as a missing key, ends the process without
    // a hand-off.
    if (!sortie || sortie->code != 0)
        return Routage::Fin;
    const auto programme = programme_de_sortie_reg(sortie->sortie);
    if (programme.empty())
        return Routage::Fin;
    // These refusals come before the counter, so a link refused here never uses up a hand-off of
    // the run.
    if (ce_programme(programme)) {
        // The host is outside text, control characters and all: it stays out of the line.
        std::fputs("[ormelis] lien non transmis : le registre le renvoie à ce programme-ci\n",
                   stderr);
        return Routage::Fin;
    }
    if (dans_la_chaine(chaine, *candidat)) {
        std::fputs("[ormelis] lien non transmis : il revient d'un renvoi de ce même lien\n",
                   stderr);
        return Routage::Fin;
    }
    switch (compter()) {
    case Renvoi::Permis:
        // The child gets the chain with this link added, so a launcher that sends it back is
        // caught by dans_la_chaine.
        lancer(programme, *candidat, chaine_avec(chaine, *candidat));
        break;
    case Renvoi::TropRapproches:
        std::fprintf(stderr,
                     "[ormelis] lien non transmis : déjà %zu liens transmis coup sur coup, "
                     "chacun moins de %lld secondes après le précédent\n",
                     renvois_max, static_cast<long long>(intervalle_renvois.count()));
        break;
    case Renvoi::SansCompte:
        std::fputs("[ormelis] lien non transmis : aucun dossier privé où compter les liens "
                   "transmis\n",
                   stderr);
        break;
    }
    // Every case past the host checks ends here, whether the link was handed on or not.
    return Routage::Fin;
}

} // namespace ormelis::demarrage
