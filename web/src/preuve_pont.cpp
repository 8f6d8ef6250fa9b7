/*
 * Runs the bridge self-test: preuve_pont_tache awaits a script evaluation and then a PDF print on
 * the bridge. issue_evaluation and issue_impression turn each result into an IssuePreuve.
 * forme_debogage logs each one on standard error, and the task finally hands 0 or 1 to terminer.
 * PreuvePont renders a fixed page and spawns that task from an effect after the first render.
 */
#include "preuve_pont.hpp"

#include "demarrage/fenetre.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include "json/sink.hpp"
#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace ormelis {

namespace {

// The text as a quoted literal: \" and \\, the usual short escapes, other control characters as
// \u{..}. Everything else, non-ASCII text included, as it is.
std::string entre_guillemets(std::string_view texte) {
    std::string s = "\"";
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const auto b = static_cast<unsigned char>(texte[i]);
        switch (b) {
        case '"':
            s += "\\\"";
            continue;
        case '\\':
            s += "\\\\";
            continue;
        case '\n':
            s += "\\n";
            continue;
        case '\r':
            s += "\\r";
            continue;
        case '\t':
            s += "\\t";
            continue;
        case '\0':
            s += "\\0";
            continue;
        default:
            break;
        }
        unsigned point = 0;
        std::size_t longueur = 1;
        if (b < 0x20 || b == 0x7F) {
            point = b;
        } else if (b == 0xC2 && i + 1 < texte.size() &&
                   static_cast<unsigned char>(texte[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(texte[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, the C1 controls.
            point = static_cast<unsigned char>(texte[i + 1]);
            longueur = 2;
        } else {
            // Every other byte is copied unchanged, so multi-byte UTF-8 sequences pass through
            // intact.
            s.push_back(texte[i]);
            continue;
        }
        s += "\\u{";
        if (point >= 0x10)
            s.push_back(systeme::chiffre_hexa(point >> 4, systeme::Casse::Minuscules));
        s.push_back(systeme::chiffre_hexa(point & 0x0F, systeme::Casse::Minuscules));
        s += '}';
        i += longueur - 1;
    }
    s += '"';
    return s;
}

// Accepts both signed and unsigned JSON integers above zero; a float such as 12.5 or a zero fails.
bool entier_positif(const json::Value& v) {
    if (v.is_number_unsigned())
        return v.get<std::uint64_t>() > 0;
    return v.is_number_integer() && v.get<std::int64_t>() > 0;
}

void ecrire(std::string_view texte) {
    std::string ligne = "[preuve-pont] ";
    ligne += texte;
    ligne += '\n';
    std::fputs(ligne.c_str(), stderr);
}

} // namespace

std::string forme_debogage(const IssuePreuve& issue) {
    std::string s = issue ? "Ok(" : "Err(";
    s += entre_guillemets(issue ? *issue : issue.error());
    s += ')';
    return s;
}

IssuePreuve issue_evaluation(const std::expected<json::Value, std::string>& r) {
    if (!r)
        return std::unexpected(r.error());
    const auto& v = *r;
    const json::Value* somme = json::member(v, "somme");
    const json::Value* hauteur = json::member(v, "hauteur");
    // When the page has no h1, the script returns hauteur -1, which fails entier_positif. The Err
    // then carries the whole batch as compact JSON.
    if (somme != nullptr && hauteur != nullptr && somme->is_number_integer() && *somme == 42 &&
        entier_positif(*hauteur)) {
        std::string t = "somme=42, h1 mesuré à ";
        t += json::write_compact(*hauteur);
        t += "px";
        return t;
    }
    return std::unexpected("batch inattendu : " + json::write_compact(v));
}

IssuePreuve issue_impression(const std::expected<std::string, std::string>& chemin) {
    if (!chemin)
        return std::unexpected(chemin.error());
    // There are three failure cases: a read error, an absent file reported as an open ENOENT
    // error, and content not starting with "%PDF".
    auto lu = systeme::lire_fichier_si_present(*chemin);
    if (!lu)
        return std::unexpected(lu.error().texte());
    if (!*lu)
        return std::unexpected(systeme::ErreurSysteme{"open", ENOENT}.texte());
    const auto& octets = **lu;
    if (!octets.starts_with("%PDF"))
        return std::unexpected(*chemin + " n'est pas un PDF");
    // On success this yields, for example, "preuve-pont.pdf (2048 octets, %PDF)".
    std::string t = *chemin;
    t += " (";
    t += std::to_string(octets.size());
    t += " octets, %PDF)";
    return t;
}

asio::awaitable<void> preuve_pont_tache(vue::Pont* pont, void (*terminer)(int code)) {
    // The measurement is awaited first; the print follows whatever its outcome, so both lines are
    // always logged.
    const auto mesure = issue_evaluation(co_await pont->evaluer(std::string(script_preuve_pont)));
    ecrire("evaluer : " + forme_debogage(mesure));
    const auto impression =
        issue_impression(co_await pont->imprimer_pdf(std::string(fichier_preuve_pont)));
    ecrire("imprimer_pdf : " + forme_debogage(impression));
    const bool prouve = mesure.has_value() && impression.has_value();
    ecrire(prouve ? "PREUVE OK" : "PREUVE ECHEC");
    // terminer comes only after the verdict line is written, so all three lines reach standard
    // error before the exit.
    terminer(prouve ? 0 : 1);
}

ui::Node PreuvePont(ui::Scope& s) {
    vue::Pont* pont = &vue::use_pont(s);
    // lancer_preuve_pont: reads nothing, so it runs once, after the first render's edits.
    ui::use_effect(
        s, [&s, pont] { ui::spawn(s, preuve_pont_tache(pont, demarrage::terminer_fenetre)); });
    return ui::el("main")
        .style("font: 16px system-ui; padding: 2rem;")
        .children(ui::el("h1").text("Preuve du pont"),
                  ui::el("p").text("Cette fenêtre se mesure et s'imprime, puis se ferme."));
}

} // namespace ormelis
