#include "presse/refus.hpp"

#include "format.hpp"
#include "plateforme/ecran_impression.hpp"
#include "presse/partage.hpp"
#include "text/unicode.hpp"

#include <fmt/format.h>

namespace ormelis::presse {

namespace {

// The start of a text for a message: its blanks made single spaces, cut after some forty
// characters at a word's end, with an ellipsis when something was left out.
std::string debut_de(std::string_view texte) {
    constexpr std::size_t caracteres = 40;
    std::string out;
    std::size_t vus = 0;
    bool blanc = false;
    bool coupe = false;
    bool dans_un_mot = false;
    texte = text::trim_white_space(texte);
    for (std::size_t i = 0; i < texte.size();) {
        const auto c = text::code_point_at(texte, i);
        const auto octets = texte.substr(i, c.length == 0 ? 1 : c.length);
        i += octets.size();
        if (text::is_white_space(c.value)) {
            blanc = true;
            continue;
        }
        const bool espace = blanc && !out.empty();
        if (vus + (espace ? 2 : 1) > caracteres) {
            coupe = true;
            dans_un_mot = !blanc;
            break;
        }
        if (espace) {
            out += ' ';
            ++vus;
        }
        blanc = false;
        out += octets;
        ++vus;
    }
    if (!coupe)
        return out;
    // A word cut in two would read as another word.
    if (const auto espace = out.rfind(' '); dans_un_mot && espace != std::string::npos)
        out.resize(espace);
    return out + "…";
}

std::string pixels(double x) {
    return donnees::format_number_fr(x, 0, 1);
}

// The print screen's own sentence for a layout that cannot print, then why, as a sentence of its
// own: the user reads the verdict they know, and the line to mend.
std::string refus(std::string pourquoi) {
    if (!pourquoi.empty() && pourquoi.front() >= 'a' && pourquoi.front() <= 'z')
        pourquoi.front() = static_cast<char>(pourquoi.front() - 'a' + 'A');
    return fmt::format("{} {}.", plateforme::pas_converge, pourquoi);
}

} // namespace

std::string nom_de_ligne(std::span<const donnees::FlatLine> lignes, std::size_t i) {
    std::string nom = fmt::format("la ligne {}", i + 1);
    if (i >= lignes.size())
        return nom;
    const auto& l = lignes[i];
    auto debut = debut_de(texte_lu(l));
    if (debut.empty() && l.reference)
        debut = debut_de(*l.reference);
    if (!debut.empty())
        nom += fmt::format(" (« {} »)", debut);
    return nom;
}

Cause cause_du_refus(std::span<const donnees::FlatLine> lignes, const ConfigDecoupe& config,
                     const Mesures& mesures, std::size_t morceau, std::size_t i) {
    if (i >= lignes.size())
        return Cause::Aucune;
    if (lignes[i].type == "section")
        return Cause::Titre;
    const ConfigDecoupe calibree =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const Limites limites = limites_de_coupe(calibree, mesures);
    if (limites.of_chunk(morceau) >= hauteur_ligne(mesures, calibree, lignes[i].id, i))
        return Cause::Aucune;
    const auto texte = mesures.textes.find(i);
    if (texte == mesures.textes.end())
        return Cause::TexteIllisible;
    const auto parties =
        partager(texte->second, [&](std::size_t j) { return limites.of_part(morceau, j); });
    if (parties)
        return Cause::Aucune;
    return parties.error() == Obstacle::LigneDeTexte ? Cause::LigneDeTexte : Cause::AutresColonnes;
}

std::string refus_de_feuille(std::span<const donnees::FlatLine> lignes,
                             std::optional<std::size_t> ligne, std::int64_t feuille,
                             double depassement, Cause cause) {
    if (!ligne)
        return refus(fmt::format("la feuille {} ne tient pas ses lignes : l'une d'elles en dépasse "
                                 "de {} px",
                                 feuille, pixels(depassement)));
    std::string_view pourquoi;
    switch (cause) {
    case Cause::Aucune:
        break;
    case Cause::Titre:
        pourquoi = ", et un titre ne se partage pas entre des feuilles";
        break;
    case Cause::TexteIllisible:
        pourquoi = ", et seul son texte se partage entre des feuilles, or c'est une autre de ses "
                   "colonnes qui la rend si haute";
        break;
    case Cause::LigneDeTexte:
        pourquoi = ", et une seule ligne de son texte est plus haute que la place d'une feuille";
        break;
    case Cause::AutresColonnes:
        pourquoi = ", et ses autres colonnes sont plus hautes que la place d'une feuille";
        break;
    }
    return refus(fmt::format("{} ne tient pas sur sa feuille : elle en dépasse de {} px{}",
                             nom_de_ligne(lignes, *ligne), pixels(depassement), pourquoi));
}

std::string refus_instable(std::span<const donnees::FlatLine> lignes, std::size_t ligne,
                           std::optional<std::pair<double, double>> hauteurs) {
    if (hauteurs)
        return refus(fmt::format("la hauteur de {} change encore d'une passe à l'autre ({} px, "
                                 "puis {} px)",
                                 nom_de_ligne(lignes, ligne), pixels(hauteurs->first),
                                 pixels(hauteurs->second)));
    return refus(fmt::format("la découpe change encore autour de {}", nom_de_ligne(lignes, ligne)));
}

std::string refus_de_partage(std::span<const donnees::FlatLine> lignes, std::size_t ligne) {
    return refus(fmt::format("{} ne se lit pas en entier sur les feuilles qui la partagent",
                             nom_de_ligne(lignes, ligne)));
}

} // namespace ormelis::presse
