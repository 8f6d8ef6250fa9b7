/*
 * Turns the press's failures into the French sentences the print screen shows: the screen's own
 * sentence for a layout that cannot print, then a sentence naming the line at fault and why.
 * `nom_de_ligne` names a line by its number and the start of its text. `cause_du_refus` and
 * `refus_immediat` work out, from the measurements and the cut's limits, why a tall line cannot be
 * helped. `pourquoi_de` turns that cause into a clause, which `refus_de_feuille` appends. The
 * other builders cover cells too wide for their column, heights that did not settle and shared
 * lines not read whole.
 */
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
    // The limit counts code points, not bytes, and `vus` counts every character written, the
    // single spaces included.
    constexpr std::size_t caracteres = 40;
    std::string out;
    std::size_t vus = 0;
    bool blanc = false;
    bool coupe = false;
    bool dans_un_mot = false;
    texte = text::trim_white_space(texte);
    for (std::size_t i = 0; i < texte.size();) {
        const auto c = text::code_point_at(texte, i);
        // A decode of length zero still advances one byte, so the loop always moves forward.
        const auto octets = texte.substr(i, c.length == 0 ? 1 : c.length);
        i += octets.size();
        if (text::is_white_space(c.value)) {
            blanc = true;
            continue;
        }
        // The text was trimmed and a run of blanks becomes one space, written only before the next
        // non-blank, so the result never ends on a space.
        const bool espace = blanc && !out.empty();
        // The space and the character after it must fit together: with 39 characters written and a
        // word following a blank, 39 + 2 > 40 cuts there. `dans_un_mot` records whether the cut
        // falls inside a word.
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
    // A single word longer than the limit has no space to fall back to and keeps its cut start
    // before the ellipsis.
    return out + "…";
}

std::string pixels(double x) {
    return donnees::format_number_fr(x, 0, 1);
}

// The print screen's own sentence for a layout that cannot print, then why, as a sentence of its
// own: the user reads the verdict they know, and the line to mend.
std::string refus(std::string pourquoi) {
    // Only an ASCII lowercase first byte is raised, so "la ligne 12…" becomes "La ligne 12…"; a
    // multibyte first letter stays as it is.
    if (!pourquoi.empty() && pourquoi.front() >= 'a' && pourquoi.front() <= 'z')
        pourquoi.front() = static_cast<char>(pourquoi.front() - 'a' + 'A');
    return fmt::format("{} {}.", plateforme::pas_converge, pourquoi);
}

} // namespace

// Numbering is one-based: index 11 gives "la ligne 12". An index past the end gets its number
// alone.
std::string nom_de_ligne(std::span<const donnees::FlatLine> lignes, std::size_t i) {
    std::string nom = fmt::format("la ligne {}", i + 1);
    if (i >= lignes.size())
        return nom;
    const auto& l = lignes[i];
    auto debut = debut_de(texte_lu(l));
    // When the line's read text is empty, the start of its reference stands in for it.
    if (debut.empty() && l.reference)
        debut = debut_de(*l.reference);
    if (!debut.empty())
        nom += fmt::format(" (« {} »)", debut);
    return nom;
}

Pourquoi cause_du_refus(std::span<const donnees::FlatLine> lignes, const ConfigDecoupe& config,
                        const Mesures& mesures, std::size_t morceau, std::size_t premiere,
                        std::size_t i) {
    // An index past the end gives `Cause::Aucune`.
    if (i >= lignes.size())
        return {};
    if (lignes[i].type == "section")
        return {Cause::Titre};
    // The calibrated config is the one the cut used, so heights and limits here match those the
    // cut compared.
    const ConfigDecoupe calibree =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const Limites limites = limites_de_coupe(calibree, mesures);
    // The lines above it in its chunk stand on its first sheet, summed in order as the cut sums
    // them.
    double dessus = 0;
    bool que_des_titres = true;
    for (std::size_t t = premiere; t < i; ++t) {
        dessus += hauteur_ligne(mesures, calibree, lignes[t].id, t);
        que_des_titres = que_des_titres && lignes[t].type == "section";
    }
    // If the chunk's limit holds the lines above plus this one, nothing is to blame: with a limit
    // of 900, 300 above and a line of 500, 800 fits and Aucune is returned.
    if (limites.of_chunk(morceau) >= dessus + hauteur_ligne(mesures, calibree, lignes[i].id, i))
        return {};
    const auto texte = mesures.textes.find(i);
    // Without a read text there is nothing the cut can share out.
    if (texte == mesures.textes.end())
        return {Cause::TexteIllisible};
    const auto parties =
        partager_au_pied(texte->second, limites, morceau, limites.of_chunk(morceau) - dessus);
    if (parties)
        return {};
    const auto& e = parties.error();
    // Any obstacle other than the two mapped below stays AutresColonnes; the obstacle's figures,
    // the row's paddings and rules, and the lines above travel with it for the message.
    Pourquoi p{Cause::AutresColonnes, e, texte->second.bords, dessus, que_des_titres};
    if (e.obstacle == Obstacle::Bords)
        p.cause = Cause::Bords;
    else if (e.obstacle == Obstacle::LigneDeTexte)
        // Taller than a whole sheet's room, or only than what this sheet has left.
        p.cause = e.besoin > std::max(limites.first, limites.other) ? Cause::LigneDeTexte
                                                                    : Cause::PlaceReduite;
    return p;
}

namespace {

// Which of a line's sheets: "sa première feuille", "la 3e de ses feuilles".
std::string sa_feuille(std::size_t j) {
    // `j` counts from zero: 0 gives "sa première feuille", 2 gives "la 3e de ses feuilles".
    return j == 0 ? std::string("sa première feuille")
                  : fmt::format("la {}e de ses feuilles", j + 1);
}

// The clause starts with a comma because it is appended right after "elle en dépasse de N px";
// Aucune gives an empty clause, so the sentence ends there.
std::string pourquoi_de(const Pourquoi& p) {
    const auto& e = p.empechement;
    switch (p.cause) {
    case Cause::Aucune:
        return {};
    case Cause::Titre:
        return ", et un titre ne se partage pas entre des feuilles";
    case Cause::TexteIllisible:
        if (!p.colonne.empty())
            return fmt::format(", et seul son texte se partage entre des feuilles, or c'est sa "
                               "colonne « {} » qui la rend si haute",
                               p.colonne);
        return ", et seul son texte se partage entre des feuilles, or c'est une autre de ses "
               "colonnes qui la rend si haute";
    case Cause::LigneDeTexte:
        return ", et une seule ligne de son texte est plus haute que la place d'une feuille";
    case Cause::PlaceReduite:
        // On the first sheet with lines above, those lines are blamed, called "titres" when every
        // one of them is a heading.
        if (e.feuille == 0 && p.dessus > 0)
            return fmt::format(", et les {} au-dessus d'elle ne laissent sur sa première "
                               "feuille que {} px, moins qu'une ligne de son texte ({} px)",
                               p.que_des_titres ? "titres" : "lignes", pixels(e.place),
                               pixels(e.besoin));
        return fmt::format(
            ", et {} n'a que {} px de place, moins qu'une ligne de son texte ({} px)",
            sa_feuille(e.feuille), pixels(e.place), pixels(e.besoin));
    case Cause::Bords:
        return fmt::format(", et sur {} ({} px de place), ses marges et ses filets ({} px) ne "
                           "laissent pas la place d'une ligne de son texte ({} px)",
                           sa_feuille(e.feuille), pixels(e.place), pixels(p.bords),
                           pixels(e.besoin));
    case Cause::AutresColonnes:
        if (!p.colonne.empty())
            return fmt::format(", et sa colonne « {} » est plus haute que la place d'une feuille",
                               p.colonne);
        return ", et ses autres colonnes sont plus hautes que la place d'une feuille";
    }
    // Reached only for a value outside the enumerators, which yields no clause.
    return {};
}

std::string_view raison_de_largeur(std::string_view raison) {
    if (raison == "caractere")
        return ", car un seul de ses caractères est plus large que la colonne";
    if (raison == "cadre")
        return ", car le tableau est plus large que son cadre";
    // Any reason other than the two named gets the generic clause.
    return ", et il ne se coupe pas à cette largeur";
}

} // namespace

std::optional<std::string> refus_immediat(std::span<const donnees::FlatLine> lignes,
                                          const ConfigDecoupe& config, const Mesures& mesures,
                                          std::span<const TrancheBrute> tranches) {
    const ConfigDecoupe calibree =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const Limites limites = limites_de_coupe(calibree, mesures);
    // The most room a sheet has for a line at its top: the others' limit, or the first sheet's
    // when it has its own and it is larger; and for the first part of a shared line, the first
    // sheet's whatever.
    const double place = limites.first_page_has_own_limit && limites.first > limites.other
                             ? limites.first
                             : limites.other;
    // For the first part of a shared line the first sheet's part limit counts even when smaller
    // than the first sheet's limit, hence a separate figure.
    const double place_partagee = std::max(limites.of_part(0, 0), limites.other);
    for (const auto& t : tranches) {
        // A copy of a row takes its cells from another line's row: only a row in its place
        // speaks for its line.
        if (!t.id)
            continue;
        // Every line with the row's id is checked, in line order.
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            if (lignes[i].id != t.id)
                continue;
            const double h = hauteur_ligne(mesures, calibree, lignes[i].id, i);
            // Written as a negation so that a height that is not a number is skipped too.
            if (!(h > place))
                continue;
            // Only a heading, an unread text or other cells too tall refuse at once; a line whose
            // text could still be shared out is left to the cut.
            Pourquoi pourquoi;
            if (lignes[i].type == "section")
                pourquoi.cause = Cause::Titre;
            // The cut holds its text only when a row read its label whole (textes_des_lignes).
            else if (!mesures.textes.contains(i))
                pourquoi = {.cause = Cause::TexteIllisible, .colonne = t.colonne.value_or("")};
            else if (t.autres > place_partagee)
                pourquoi = {.cause = Cause::AutresColonnes,
                            .colonne = t.colonne_autre.value_or("")};
            else
                continue;
            // The first line found ends the search, on sheet 0, overshooting by its height minus
            // the room: 1200 against 1000 gives 200 px.
            return refus_de_feuille(lignes, i, 0, h - place, pourquoi);
        }
    }
    return std::nullopt;
}

std::string refus_de_feuille(std::span<const donnees::FlatLine> lignes,
                             std::optional<std::size_t> ligne, std::int64_t feuille,
                             double depassement, const Pourquoi& pourquoi) {
    // Without a known line the sentence names only the sheet, and the cause is not used.
    if (!ligne)
        return refus(fmt::format("la feuille {} ne tient pas ses lignes : l'une d'elles en dépasse "
                                 "de {} px",
                                 feuille, pixels(depassement)));
    return refus(fmt::format("{} ne tient pas sur sa feuille : elle en dépasse de {} px{}",
                             nom_de_ligne(lignes, *ligne), pixels(depassement),
                             pourquoi_de(pourquoi)));
}

std::string refus_de_largeur(std::span<const donnees::FlatLine> lignes,
                             std::optional<std::size_t> ligne, std::int64_t feuille,
                             const Debord& debord) {
    // The whole table when every column overflows, the named column when the page gave a non-empty
    // name, otherwise an unnamed column.
    std::string colonne = debord.toutes ? std::string("la largeur du tableau")
                          : debord.colonne && !debord.colonne->empty()
                              ? fmt::format("la largeur de sa colonne « {} »", *debord.colonne)
                              : std::string("la largeur de sa colonne");
    // A data table's cell, or one whose row has no known line, is told by its sheet; otherwise the
    // line is named.
    if (!ligne || debord.donnees)
        return refus(
            fmt::format("sur la feuille {}, une case {} ne tient pas dans {} : son "
                        "contenu en dépasse de {} px{}",
                        feuille, debord.donnees ? "du tableau de données" : "du tableau des lignes",
                        colonne, pixels(debord.depassement), raison_de_largeur(debord.raison)));
    return refus(fmt::format("{} ne tient pas dans {} : son texte en dépasse de {} px{}",
                             nom_de_ligne(lignes, *ligne), colonne, pixels(debord.depassement),
                             raison_de_largeur(debord.raison)));
}

std::string refus_instable(std::span<const donnees::FlatLine> lignes, std::size_t ligne,
                           std::optional<std::pair<double, double>> hauteurs) {
    // With both heights the sentence gives them in pass order; without, it says only that the cut
    // still moves around the line.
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
