#include "plateforme/ecran_bibliotheque.hpp"

#include "plateforme/bureau.hpp"
#include "plateforme/requetes.hpp"
#include "systeme/texte.hpp"
#include "text/unicode.hpp"
#include "vue/pont.hpp"

#include <functional>
#include <string>
#include <vector>

namespace ormelis::plateforme {

namespace {

constexpr std::size_t caracteres_max = 80;
// What a file name may hold on the file systems Downloads lives on, ".pdf" included.
constexpr std::size_t octets_max = 255;

bool session_refusee(const EtatEtagere& etat) {
    return etat && !*etat && etat->error() == PHRASE_SESSION_EXPIREE;
}

asio::awaitable<void> charger_bibliotheque(Services services, ui::Signal<EtatEtagere> modeles,
                                           ui::Signal<EtatEtagere> documents) {
    // One after the other: a 401 on the first deletes the pass, and the second then goes out
    // without one (and so is not sent at all).
    modeles.set(co_await charger_liste(services, "/api/modele", Liste::Modeles));
    documents.set(co_await charger_liste(services, "/api/document", Liste::Documents));
}

constexpr const char* classes_pied =
    "rounded-md px-2 py-1 text-muted-foreground text-sm underline-offset-2 hover:text-foreground "
    "hover:underline";

// Forgets the stored pass, then the screen goes back to pairing. Once the household refused the
// pass, nothing is left to forget, unless its deletion failed. A pass that cannot be deleted
// would open the library again at the next start: the screen stays, and says why.
auto oublier_puis(const ui::Callback<>& on_oublier, ui::Signal<std::string> echec) {
    return [cb = on_oublier, echec](const ui::Event&) {
        if (auto oublie = oublier_laissez_passer(); !oublie) {
            echec.set(std::move(oublie).error());
            return;
        }
        cb();
    };
}

// Why the device is still paired, under the button that tried to forget it.
ui::Node echec_de_l_oubli(const std::string& echec) {
    if (echec.empty())
        return ui::fragment({});
    return ui::el("p")
        .testid("oubli-impossible")
        .attr("role", "alert")
        .cls("mt-3 text-destructive text-sm")
        .text(echec);
}

// The message of a forget that failed comes under the button that was pressed, at the foot of the
// shelves, below the fold of a small window: brought into view whole once it is drawn, each time
// the button fails again.
void use_montrer_l_echec(ui::Scope& s, ui::Signal<std::string> echec) {
    vue::Pont& pont = vue::use_pont(s);
    ui::use_effect(s, [echec, &pont] {
        if (echec.get().empty())
            return;
        pont.executer("document.querySelector('[data-testid=\"oubli-impossible\"]')"
                      "?.scrollIntoView({block: 'nearest'});");
    });
}

// The household no longer takes this device's pass (or there is none left): pairing again is the
// only way back to the lists, so it is offered at the top, by the name the shelves give it.
ui::Node appairer_de_nouveau(const ui::Callback<>& on_oublier, ui::Signal<std::string> echec) {
    auto appairer = oublier_puis(on_oublier, echec);
    return ui::el("div")
        .testid("session-refusee")
        .cls("mt-6 flex items-center justify-between gap-3 rounded-md border "
             "border-destructive/40 px-3 py-2")
        .children(ui::el("p").cls("text-sm").text("Votre box ne reconnaît plus cet appareil."),
                  ui::el("button")
                      .attr("type", "button")
                      .cls("shrink-0 rounded-md bg-primary px-3 py-1.5 font-medium "
                           "text-primary-foreground text-sm hover:opacity-90")
                      .on("click", std::move(appairer))
                      .text(std::string(BOUTON_APPAIRER_DE_NOUVEAU)));
}

} // namespace

const json::RecordDesc& Piece::json_record() {
    static constexpr json::FieldDesc champs[] = {
        json::field<&Piece::id>("id"),
        json::field<&Piece::name>("name"),
        json::field<&Piece::type>("type"),
    };
    static constexpr json::RecordDesc desc{"Piece", champs};
    return desc;
}

const json::RecordDesc& ListeModeles::json_record() {
    static constexpr json::FieldDesc champs[] = {json::field<&ListeModeles::modeles>("modeles")};
    static constexpr json::RecordDesc desc{"ListeModeles", champs};
    return desc;
}

const json::RecordDesc& ListeDocuments::json_record() {
    static constexpr json::FieldDesc champs[] = {
        json::field<&ListeDocuments::documents>("documents")};
    static constexpr json::RecordDesc desc{"ListeDocuments", champs};
    return desc;
}

asio::awaitable<std::expected<std::vector<Piece>, std::string>>
charger_liste(Services services, std::string chemin, Liste liste) {
    auto corps = co_await requete_authentifiee(std::move(services), std::move(chemin));
    if (!corps) {
        if (corps.error().est_sans_session())
            co_return std::unexpected(std::string(PHRASE_SESSION_EXPIREE));
        co_return std::unexpected(std::move(corps).error().message);
    }
    const auto illisible = [](const json::Error& e) {
        return std::unexpected("réponse illisible : " + e.to_string());
    };
    if (liste == Liste::Modeles) {
        auto l = json::from_text<ListeModeles>(*corps);
        if (!l)
            co_return illisible(l.error());
        co_return std::move(l->modeles);
    }
    auto l = json::from_text<ListeDocuments>(*corps);
    if (!l)
        co_return illisible(l.error());
    co_return std::move(l->documents);
}

std::string nom_fichier_pdf(std::string_view nom) {
    const std::string net = systeme::nom_de_fichier(nom);
    // Whole characters only, up to 80 and up to what fits before ".pdf".
    std::size_t fin = 0;
    for (std::size_t caracteres = 0; fin < net.size() && caracteres < caracteres_max;
         ++caracteres) {
        const auto n = text::code_point_at(net, fin).length;
        if (fin + n + 4 > octets_max)
            break;
        fin += n;
    }
    if (fin == 0)
        return "document.pdf";
    return std::string(net.substr(0, fin)) + ".pdf";
}

ui::Node Etagere(ui::Scope&, const ProprietesEtagere& p) {
    auto section = ui::el("section").cls("mt-6").child(
        ui::el("h2")
            .cls("font-semibold text-muted-foreground text-sm uppercase tracking-wide")
            .text(p.titre));
    if (!p.etat)
        return std::move(section).child(
            ui::el("p").cls("mt-2 text-muted-foreground text-sm").text("Chargement…"));
    if (!*p.etat)
        return std::move(section).child(
            ui::el("p").cls("mt-2 text-destructive text-sm").text(p.etat->error()));
    const auto& pieces = **p.etat;
    if (pieces.empty())
        return std::move(section).child(
            ui::el("p").cls("mt-2 text-muted-foreground text-sm").text(p.vide));
    std::vector<ui::Node> lignes;
    lignes.reserve(pieces.size());
    for (const auto& piece : pieces) {
        const Cible cible = p.vers_cible(piece.id);
        auto ouvrir = [cb = p.on_ouvrir, cible](const ui::Event&) { cb(cible); };
        auto imprimer = [cb = p.on_imprimer, cible,
                         nom = nom_fichier_pdf(piece.name)](const ui::Event&) { cb(cible, nom); };
        lignes.push_back(
            ui::el("li")
                .key(piece.id)
                .cls("flex items-center justify-between gap-3 rounded-md border border-border "
                     "px-3 py-2")
                .children(
                    ui::el("div").cls("min-w-0").children(
                        ui::el("p").cls("truncate font-medium text-sm").text(piece.name),
                        ui::el("p").cls("text-muted-foreground text-xs").text(piece.type)),
                    ui::el("div")
                        .cls("flex shrink-0 items-center gap-2")
                        .children(ui::el("button")
                                      .attr("type", "button")
                                      .cls("rounded-md bg-primary px-3 py-1.5 font-medium "
                                           "text-primary-foreground text-xs hover:opacity-90")
                                      .on("click", std::move(ouvrir))
                                      .text("Ouvrir"),
                                  ui::el("button")
                                      .attr("type", "button")
                                      .cls("rounded-md border border-border px-3 py-1.5 text-xs")
                                      .on("click", std::move(imprimer))
                                      .text("PDF"))));
    }
    return std::move(section).child(
        ui::el("ul").cls("mt-2 flex flex-col gap-1").children(std::move(lignes)));
}

ui::Node Bibliotheque(ui::Scope& s, const ProprietesBibliotheque& p) {
    const auto modeles = ui::use_signal(s, EtatEtagere{});
    const auto documents = ui::use_signal(s, EtatEtagere{});
    const auto echec_oubli = ui::use_signal(s, std::string());
    // Read once, at mount. Once the household has refused the pass, the line goes: the device
    // no longer belongs to that household.
    const auto& foyer = s.hook<std::string>([] {
        auto passe = lire_laissez_passer();
        return passe ? passe->foyer : std::string();
    });
    const bool refusee = session_refusee(modeles.get()) || session_refusee(documents.get());
    ui::use_effect(s, [&s, modeles, documents] {
        ui::spawn(s, charger_bibliotheque(use_services(s), modeles, documents));
    });
    use_montrer_l_echec(s, echec_oubli);

    auto entete =
        ui::el("header")
            .cls("flex items-baseline justify-between gap-3")
            .child(
                ui::el("h1")
                    .cls("font-bold text-xl")
                    .children(ui::text("Les ormelis "),
                              ui::el("span").cls("font-handwriting text-accent").text("Morvelin")));
    if (!foyer.empty() && !refusee)
        entete = std::move(entete).child(
            ui::el("p").cls("text-muted-foreground text-sm").text("Foyer : " + foyer));

    auto catalogue = [cb = p.on_ouvrir](const ui::Event&) { cb(std::nullopt); };
    auto oublier = oublier_puis(p.on_oublier, echec_oubli);
    std::vector<ui::Node> pied;
    pied.push_back(ui::el("button")
                       .attr("type", "button")
                       .cls(classes_pied)
                       .on("click", std::move(catalogue))
                       .text("Ouvrir le catalogue de démonstration"));
    // Forgetting is what pairing again does: one button for it, the one the shelves name.
    if (!refusee)
        pied.push_back(ui::el("button")
                           .attr("type", "button")
                           .cls(classes_pied)
                           .on("click", std::move(oublier))
                           .text("Oublier cet appareil"));
    return ui::el("main")
        .cls("min-h-screen overflow-y-auto px-6 py-8")
        .child(
            ui::el("div")
                .cls("mx-auto w-full max-w-2xl")
                .children(
                    std::move(entete),
                    refusee ? appairer_de_nouveau(p.on_oublier, echec_oubli) : ui::fragment({}),
                    refusee ? echec_de_l_oubli(echec_oubli.get()) : ui::fragment({}),
                    ui::component(Etagere,
                                  ProprietesEtagere{
                                      "Vos modèles", "Aucun modèle — créez-en un depuis votre box.",
                                      modeles.get(), Cible::modele, p.on_ouvrir, p.on_imprimer}),
                    ui::component(Etagere, ProprietesEtagere{"Vos documents",
                                                             "Aucun document pour l'instant.",
                                                             documents.get(), Cible::document,
                                                             p.on_ouvrir, p.on_imprimer}),
                    ui::el("footer")
                        .cls("mt-10 flex items-center justify-between gap-3 border-border "
                             "border-t pt-4")
                        .children(std::move(pied)),
                    refusee ? ui::fragment({}) : echec_de_l_oubli(echec_oubli.get())));
}

} // namespace ormelis::plateforme
