/*
 * Turns the piece's lines into the JSON request that the measuring script reads in the web view,
 * and the script's JSON answer back into what the press decides from. `demande` sends a bare id
 * for each line a sheet already shows, and full cells, with a model id when there is one, for
 * every other line. `texte_demande` writes the request compactly, and `script_de_mesure` sets it
 * as a `DEMANDE` constant ahead of the bundled script. On the way back, the record descriptions
 * map the answer's keys, and `calibrer` hands the table's styles to `calibrage` and the sheets'
 * room to `budget`, which reduces it to two minima.
 */
#include "presse/mesure.hpp"

#include "assets/mesure_js.hpp"
#include "format.hpp"
#include "presse/etalon.hpp"
#include "presse/partage.hpp"
#include "text/unicode.hpp"

#include "json/sink.hpp"
#include <algorithm>
#include <charconv>
#include <cmath>

namespace ormelis::presse {

namespace {

using json::field;
using json::field_or_default;
using json::FieldDesc;
using json::RecordDesc;

std::string texte_ou_vide(const std::optional<std::string>& t) {
    return t ? *t : std::string(cellule_vide);
}

std::string nombre_ou_vide(const std::optional<double>& x) {
    return x ? donnees::js_number_to_string(*x) : std::string(cellule_vide);
}

// Every trailing "px" is stripped, so "12pxpx" reads as 12.
std::string_view sans_px(std::string_view t) {
    while (t.ends_with("px"))
        t.remove_suffix(2);
    return t;
}

// The whole text as a decimal number (a leading "+" allowed), finite or not.
std::optional<double> lire_decimal(std::string_view t) {
    // Only one leading '+' is removed. "++3" and a lone "+" give nothing.
    if (t.starts_with('+'))
        t.remove_prefix(1);
    if (t.empty() || t.front() == '+')
        return std::nullopt;
    double v = 0;
    const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Trailing characters fail the whole read: "12em" gives nothing rather than 12. Infinities and
    // NaN pass here and are filtered by the callers.
    if (erreur != std::errc() || fin != t.data() + t.size())
        return std::nullopt;
    return v;
}

// With f = 16 the default is 24. "1.2" gives round(19.2) = 19, "20px" gives 20, and "3" gives 48,
// which is past 2.5 × 16 = 40 and so falls back to 24. "normal", blank or unreadable text keeps
// 24.
double interligne(std::string_view texte, double f) {
    const double defaut = std::round(1.5 * f);
    const std::string_view t = text::trim_white_space(texte);
    double resultat = defaut;
    if (!t.empty() && t != "normal") {
        const auto v = lire_decimal(sans_px(t));
        // A bare factor multiplies the font size; anything from 5 on is already pixels.
        if (v && std::isfinite(*v) && *v > 0)
            resultat = *v < 5 ? std::round(*v * f) : *v;
    }
    // A result below the font size, or above two and a half times it, is taken as unreliable and
    // replaced by the default.
    return resultat < f || resultat > 2.5 * f ? defaut : resultat;
}

// The length of a text in the page, whose strings count UTF-16 code units: a character outside
// the basic plane counts two.
std::size_t longueur_utf16(std::string_view texte) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < texte.size();) {
        const auto c = text::code_point_at(texte, i);
        // A byte that does not decode (length 0) is stepped over alone and counts as one unit.
        i += c.length == 0 ? 1 : c.length;
        // A code point above 0xFFFF takes a surrogate pair, hence two units.
        n += c.value > 0xFFFF ? 2 : 1;
    }
    return n;
}

double remplissage(std::string_view texte) {
    const auto v = lire_nombre_fini(texte);
    // Padding that is unreadable, negative or above 32 falls back to 4.
    return v && *v >= 0 && *v <= 32 ? *v : 4;
}

std::optional<CalibrageTable> calibrage(const TableBrute& t) {
    const auto f = lire_nombre_fini(t.font_size);
    // Without a readable, positive font size there is no calibration at all, since the line height
    // depends on it.
    if (!f || !(*f > 0))
        return std::nullopt;
    CalibrageTable c;
    c.font_size = *f;
    c.line_height_px = interligne(t.line_height, *f);
    c.padding_v = remplissage(t.padding_top);
    c.padding_h = remplissage(t.padding_left);
    double plus_large = 0;
    // The widest cell is taken as the designation cell. Its share of the table is the ratio, so
    // 270 of 600 pixels gives 0.45.
    for (double w : t.cell_widths)
        plus_large = std::max(plus_large, w);
    if (plus_large > 0 && t.table_width > 0) {
        c.designation_ratio = plus_large / t.table_width;
        c.designation_cell_width_px = plus_large;
    } else {
        // Without a cell or table width, 0.45 is assumed, and the designation cell's width stays
        // at its default.
        c.designation_ratio = 0.45;
    }
    // Table width, row height and font family replace the defaults only when the page reported
    // them.
    if (t.table_width > 0)
        c.table_width_px = t.table_width;
    if (t.row_rect_height > 0)
        c.row_height_px = t.row_rect_height;
    if (!t.font_family.empty())
        c.font_family = t.font_family;
    return c;
}

// The budget of the cut: the least room of the sheets of the first chunk, and of the sheets of
// the chunks after it (or the first's when the cut has one chunk, until a later pass sees more).
std::optional<Budget> budget(std::span<const FeuilleBrute> feuilles) {
    std::optional<double> premiere, suivantes;
    const auto garder = [](std::optional<double>& au_plus, double place) {
        if (!au_plus || place < *au_plus)
            au_plus = place;
    };
    for (const auto& f : feuilles) {
        // Sheets without a chunk index or without room count in neither minimum.
        if (!f.morceau || !f.place)
            continue;
        // The sheets after the first of a shared line continue it, as the next chunks do.
        const bool premiere_feuille = *f.morceau == 0 && f.partie.value_or(0) == 0;
        // Only sheet part 0 of chunk 0 counts as first. Chunk 0's part 1 (the continuation of a
        // shared line) counts among the following sheets.
        garder(premiere_feuille ? premiere : suivantes, *f.place);
    }
    if (!premiere && !suivantes)
        return std::nullopt;
    // When only one group was seen it stands for both. A first sheet of 700 with no others gives
    // {700, 700}.
    return Budget{premiere ? *premiere : *suivantes, suivantes ? *suivantes : *premiere};
}

} // namespace

LigneDemande ligne_demande(const donnees::FlatLine& ligne) {
    // A heading sends its label as its only cell, or `cellule_vide` when it has none or it is
    // empty.
    if (ligne.type == "section")
        return {ligne.id,
                true,
                {ligne.label && !ligne.label->empty() ? *ligne.label : std::string(cellule_vide)},
                false,
                std::nullopt};
    // A priced line sends eight cells in this order: reference, label, quantity, unit price, unit
    // label, then three `cellule_vide` fillers. Each missing value becomes `cellule_vide`, except
    // a missing label, which is sent empty.
    LigneDemande d;
    d.id = ligne.id;
    d.cellules.reserve(8);
    d.cellules.push_back(texte_ou_vide(ligne.reference));
    d.cellules.push_back(ligne.label.value_or(""));
    d.cellules.push_back(nombre_ou_vide(ligne.quantity));
    d.cellules.push_back(nombre_ou_vide(ligne.unit_price));
    d.cellules.push_back(ligne.unit ? texte_ou_vide(ligne.unit->label) : std::string(cellule_vide));
    for (int i = 0; i < 3; ++i)
        d.cellules.emplace_back(cellule_vide);
    return d;
}

Demande demande(const ConfigDecoupe& config, double marge_basse_mm,
                std::span<const donnees::FlatLine> lignes,
                const std::function<bool(std::size_t)>& montree) {
    // A null `montree` counts as no line shown, so every line is sent with full cells.
    const auto montree_ou_non = [&](std::size_t i) { return montree && montree(i); };
    auto g = gabarits(lignes, montree_ou_non);
    Demande d{config, marge_basse_mm, {}, std::move(g.textes)};
    d.lignes.reserve(lignes.size());
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const auto& l = lignes[i];
        // A shown line is sent with its id only. For a non-heading line, the UTF-16 length of its
        // text is appended under that id, so several shown lines sharing an id give several
        // lengths.
        if (l.id && montree_ou_non(i)) {
            d.lignes.push_back({l.id, false, {}, true, std::nullopt});
            auto& longueurs = d.longueurs[*l.id];
            if (l.type != "section")
                longueurs.push_back(longueur_utf16(texte_lu(l)));
            continue;
        }
        auto ligne = ligne_demande(l);
        // Lines that are not shown carry the id of their kind's model when `gabarits` found one.
        ligne.gabarit = std::move(g.par_ligne[i]);
        d.lignes.push_back(std::move(ligne));
    }
    return d;
}

std::string texte_demande(const Demande& d) {
    std::string out;
    // The reservation is only an estimate: 256 bytes for the frame and about 96 per line.
    out.reserve(256 + d.lignes.size() * 96);
    json::TextWriter w(out, json::Layout::Compact);
    const auto nombre = [&](std::string_view cle, double v) {
        w.key(cle);
        w.number(v);
    };
    w.begin_object();
    w.key("config");
    w.begin_object();
    nombre("font_size", d.config.font_size);
    w.key("font_family");
    w.string(d.config.font_family);
    nombre("line_height_px", d.config.line_height_px);
    nombre("padding_v", d.config.padding_v);
    nombre("padding_h", d.config.padding_h);
    nombre("designation_ratio", d.config.designation_ratio);
    nombre("table_width_px", d.config.table_width_px);
    nombre("designation_cell_width_px", d.config.designation_cell_width_px);
    w.end_object();
    nombre("marge_basse_mm", d.marge_basse_mm);
    w.key("lignes");
    w.begin_array();
    for (const auto& l : d.lignes) {
        w.begin_object();
        w.key("id");
        if (l.id)
            w.string(*l.id);
        else
            w.null();
        // A shown line is written as its id alone. The absence of `section` and `cellules` is what
        // sets it apart from a line to build.
        if (l.rendue) {
            w.end_object();
            continue;
        }
        w.key("section");
        w.boolean(l.section);
        w.key("cellules");
        w.begin_array();
        for (const auto& c : l.cellules)
            w.string(c);
        w.end_array();
        if (l.gabarit) {
            w.key("gabarit");
            w.string(*l.gabarit);
        }
        w.end_object();
    }
    w.end_array();
    w.key("gabarits");
    w.begin_object();
    for (const auto& [id, texte] : d.gabarits) {
        w.key(id);
        w.string(texte);
    }
    w.end_object();
    // The optional parts are written only when present: `seuil` when set, `partagees` and
    // `longueurs` when not empty.
    if (d.seuil)
        nombre("seuil", *d.seuil);
    if (!d.partagees.empty()) {
        w.key("partagees");
        w.begin_array();
        for (const auto& p : d.partagees) {
            w.begin_object();
            nombre("ligne", static_cast<double>(p.ligne));
            w.key("id");
            if (p.id)
                w.string(*p.id);
            else
                w.null();
            w.key("debut");
            w.string(p.debut);
            w.key("texte");
            w.string(p.texte);
            w.end_object();
        }
        w.end_array();
    }
    if (!d.longueurs.empty()) {
        w.key("longueurs");
        w.begin_object();
        for (const auto& [id, longueurs] : d.longueurs) {
            w.key(id);
            w.begin_array();
            for (std::size_t n : longueurs)
                w.value(json::Value(static_cast<std::uint64_t>(n)));
            w.end_array();
        }
        w.end_object();
    }
    w.end_object();
    return out;
}

std::string script_de_mesure(std::string_view texte) {
    std::string s;
    s.reserve(texte.size() + assets::mesure_js.size() + 20);
    // The request goes in as JSON text assigned to a `DEMANDE` constant, placed before the script
    // so that the script can use it.
    s += "const DEMANDE = ";
    s += texte;
    s += ";\n";
    s += assets::mesure_js;
    return s;
}

const RecordDesc& TableBrute::json_record() {
    using S = TableBrute;
    static constexpr FieldDesc fields[] = {
        field_or_default<&S::font_size>("fontSize"),
        field_or_default<&S::line_height>("lineHeight"),
        field_or_default<&S::font_family>("fontFamily"),
        field_or_default<&S::padding_top>("paddingTop"),
        field_or_default<&S::padding_left>("paddingLeft"),
        field_or_default<&S::table_width>("tableWidth"),
        field_or_default<&S::cell_widths>("cellWidths"),
        field_or_default<&S::row_rect_height>("rowRectHeight"),
    };
    static constexpr RecordDesc desc{"TableBrute", fields};
    return desc;
}

const RecordDesc& Debord::json_record() {
    using S = Debord;
    static constexpr FieldDesc fields[] = {
        field<&S::ligne>("ligne"),
        field<&S::colonne>("colonne"),
        field_or_default<&S::toutes>("toutes"),
        field_or_default<&S::donnees>("donnees"),
        field_or_default<&S::depassement>("depassement"),
        field_or_default<&S::raison>("raison"),
    };
    static constexpr RecordDesc desc{"Debord", fields};
    return desc;
}

const RecordDesc& FeuilleBrute::json_record() {
    using S = FeuilleBrute;
    static constexpr FieldDesc fields[] = {
        field_or_default<&S::feuille>("feuille"),
        field<&S::morceau>("morceau"),
        field<&S::partie>("partie"),
        field<&S::place>("place"),
        field_or_default<&S::depassement>("depassement"),
        field<&S::ligne>("ligne"),
        field<&S::debord>("debord"),
    };
    static constexpr RecordDesc desc{"FeuilleBrute", fields};
    return desc;
}

const RecordDesc& TrancheBrute::json_record() {
    using S = TrancheBrute;
    static constexpr FieldDesc fields[] = {
        field<&S::id>("id"),
        field<&S::ligne>("ligne"),
        field_or_default<&S::bords>("bords"),
        field_or_default<&S::autres>("autres"),
        field_or_default<&S::textes>("textes"),
        field_or_default<&S::hauteurs>("hauteurs"),
        field<&S::colonne>("colonne"),
        field<&S::colonne_autre>("colonneAutre"),
    };
    static constexpr RecordDesc desc{"TrancheBrute", fields};
    return desc;
}

const RecordDesc& PartieBrute::json_record() {
    using S = PartieBrute;
    static constexpr FieldDesc fields[] = {
        field_or_default<&S::feuille>("feuille"),
        field_or_default<&S::ligne>("ligne"),
        field_or_default<&S::partie>("partie"),
        field_or_default<&S::texte>("texte"),
    };
    static constexpr RecordDesc desc{"PartieBrute", fields};
    return desc;
}

const RecordDesc& MesuresBrutes::json_record() {
    using S = MesuresBrutes;
    static constexpr FieldDesc fields[] = {
        field_or_default<&S::rendues>("rendues"),   field<&S::table>("table"),
        field_or_default<&S::feuilles>("feuilles"), field_or_default<&S::fantome>("fantome"),
        field_or_default<&S::tranches>("tranches"), field_or_default<&S::parties>("parties"),
    };
    static constexpr RecordDesc desc{"MesuresBrutes", fields, json::ArrayForm::Yes};
    return desc;
}

std::optional<double> lire_nombre_fini(std::string_view texte) {
    // Surrounding white space and any trailing "px" are ignored. Infinities and NaN give nothing.
    const auto v = lire_decimal(sans_px(text::trim_white_space(texte)));
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

Releve calibrer(const json::Value& reponse) {
    // An answer that is neither an object nor an array, or one the record description does not
    // accept, gives an empty reading.
    if (!reponse.is_object() && !reponse.is_array())
        return {};
    auto brut = json::from_value<MesuresBrutes>(reponse);
    if (!brut)
        return {};
    return calibrer(*brut);
}

Releve calibrer(const MesuresBrutes& brut) {
    Releve r;
    Mesures& m = r.mesures;
    // Without a table there is no calibration, but the budget and the checks are still read from
    // the sheets.
    if (brut.table)
        m.calibrage = calibrage(*brut.table);
    m.budget = budget(brut.feuilles);
    m.fantome = brut.fantome;
    m.rendues = {brut.rendues.begin(), brut.rendues.end()};
    r.controle.reserve(brut.feuilles.size());
    for (const auto& f : brut.feuilles)
        r.controle.push_back(
            {f.feuille, f.morceau, std::max(0.0, f.depassement), f.ligne, f.partie, f.debord});
    r.tranches = brut.tranches;
    r.parties = brut.parties;
    return r;
}

} // namespace ormelis::presse
