#pragma once

// The one headless-Chromium fixture: the real web view on the test's own loop, with the program's
// page shell and style sheet; with the UI layer's back end, a renderer and the bridge on top
// unless the test wants the bare browser. The home it runs in is the base's: a private one
// (EssaiEnDomicileTemporaire) by default, or a base fixture's own (FoyerApparie).

#include "essai_attente.hpp"
#include "essai_domicile.hpp"
#include "essai_navigateur.hpp"
#include "essai_saisie.hpp"
#include "ui/renderer.hpp"
#include "vue/chromium.hpp"
#include "vue/configuration_fenetre.hpp"
#include "vue/evaluer.hpp"
#include "vue/navigateur.hpp"
#include "vue/pont.hpp"
#include "vue/web_view_backend.hpp"

#include "json/value.hpp"
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <expected>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ormelis::essai {

// In the page: every button, select and input shown, scrolled into its column's view when that
// column scrolls (never sideways), or into the window's, must be what the pointer finds at its
// centre and at its left and right ends (nothing cuts it), the version badge counted as something
// that could cover it (it lets the pointer through, not the eye). While the designer's context menu
// is open its overlay covers the window: only its own buttons count. Returns the faults, as text.
inline constexpr const char* CONTROLES_ATTEIGNABLES = R"(
const badge = document.querySelector('.morvelin-version');
if (badge) badge.style.pointerEvents = 'auto';
const racine = document.querySelector('[data-testid="menu-contextuel"]') ?? document;
const fautes = [];
const nom = (e) => e.dataset.testid || e.id || e.getAttribute('aria-label') ||
                   e.textContent.trim().slice(0, 30) || e.tagName;
const defilant = (e) => {
  for (let p = e.parentElement; p; p = p.parentElement) {
    const o = getComputedStyle(p).overflowY;
    if ((o === 'auto' || o === 'scroll') && p.scrollHeight > p.clientHeight) return p;
  }
  return null;
};
for (const c of racine.querySelectorAll('button, select, input')) {
  if (c.closest('.sr-only') || c.type === 'hidden') continue;
  let r = c.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) continue;
  const d = defilant(c);
  if (d) {
    const rd = d.getBoundingClientRect();
    d.scrollTop += (r.y + r.height / 2) - (rd.y + rd.height / 2);
    r = c.getBoundingClientRect();
  }
  if (r.top < 0 || r.bottom > innerHeight) {
    scrollBy(0, (r.y + r.height / 2) - innerHeight / 2);
    r = c.getBoundingClientRect();
  }
  // Its centre, and its two ends, which a box that cuts it would hide.
  const y = r.y + r.height / 2;
  for (const x of [r.x + r.width / 2, r.left + 1, r.right - 1]) {
    const trouve = document.elementFromPoint(x, y);
    if (!trouve || !(trouve === c || c.contains(trouve))) {
      fautes.push(`${nom(c)} at ${Math.round(x)},${Math.round(y)}: ` +
                  (trouve ? `${trouve.tagName}.${trouve.className}`.slice(0, 80) : 'nothing'));
      break;
    }
  }
}
if (badge) badge.style.pointerEvents = '';
)";

// In the page: every text shown whole, the sheet's own content left out (the page drawn to
// scale, whose boxes clip what they hold as the print does). A text is cut when any part of it
// lies beyond the left or right edge of a box that clips it (an ellipsis, a hidden overflow, a
// column scrolled sideways) or of the window; a select when its chosen option needs more room
// than it has; a number field when its value is wider than its box. Declares `textes_coupes`,
// the faults, as text.
inline constexpr const char* TEXTES_ENTIERS = R"(
const textes_coupes = (() => {
  const f = [];
  const dit = (e) => (e.dataset && e.dataset.testid) || e.id || e.tagName;
  const montre = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  };
  const hors_feuille = (e) => !e.closest('#etabli-canvas') && !e.closest('.sr-only');
  for (const e of document.querySelectorAll('select')) {
    if (!hors_feuille(e) || !montre(e)) continue;
    const o = e.options[e.selectedIndex];
    if (!o) continue;
    // The same select at its own width, holding only the chosen option.
    const c = e.cloneNode(false);
    c.removeAttribute('id');
    c.removeAttribute('data-testid');
    c.appendChild(new Option(o.text));
    c.style.cssText = 'position: absolute; visibility: hidden; width: auto; min-width: 0; ' +
                      'max-width: none; flex: none;';
    e.parentElement.appendChild(c);
    const besoin = c.getBoundingClientRect().width;
    c.remove();
    if (besoin > e.getBoundingClientRect().width + 0.5)
      f.push(`select ${dit(e)} cuts "${o.text}" (${Math.round(besoin)} px needed, ` +
             `${Math.round(e.getBoundingClientRect().width)} px)`);
  }
  // A number field (a long text scrolls in its field as it is typed).
  for (const e of document.querySelectorAll('input[inputmode="decimal"], input[type="number"]')) {
    if (!hors_feuille(e) || !montre(e)) continue;
    if (e.scrollWidth > e.clientWidth + 1) f.push(`field ${dit(e)} cuts "${e.value}"`);
  }
  const marcheur = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let t = marcheur.nextNode(); t; t = marcheur.nextNode()) {
    const e = t.parentElement;
    if (!t.data.trim() || !e || !hors_feuille(e) || !montre(e) ||
        e.closest('select, option, script, style'))
      continue;
    const plage = document.createRange();
    plage.selectNodeContents(t);
    const morceaux = [...plage.getClientRects()].filter((r) => r.width > 0);
    if (!morceaux.length) continue;
    const gauche = Math.min(...morceaux.map((r) => r.left));
    const droite = Math.max(...morceaux.map((r) => r.right));
    const bords = [{nom: 'the window', g: 0, d: innerWidth}];
    for (let a = e; a && a !== document.body; a = a.parentElement) {
      if (getComputedStyle(a).overflowX !== 'visible') {
        const r = a.getBoundingClientRect();
        const s = getComputedStyle(a);
        bords.push({nom: dit(a), g: r.left + parseFloat(s.borderLeftWidth),
                    d: r.right - parseFloat(s.borderRightWidth)});
      }
    }
    for (const b of bords) {
      if (gauche < b.g - 0.5 || droite > b.d + 0.5) {
        f.push(`"${t.data.trim().slice(0, 60)}" cut by ${b.nom}`);
        break;
      }
    }
  }
  return f;
})();
)";

// In the page: every text whole (TEXTES_ENTIERS), and the workbench's status line inside its
// header. Returns the faults, as text.
inline const std::string STATUT_ENTIER = std::string(TEXTES_ENTIERS) + R"(
const p = document.querySelector('[data-testid="statut-enregistrement"]');
const h = document.querySelector('header').getBoundingClientRect();
const r = p.getBoundingClientRect();
if (r.right > h.right + 0.5 || r.bottom > h.bottom + 0.5) textes_coupes.push('status outside the header');
return textes_coupes;)";

// How an input event goes to the browser: waited for, or sent in a burst without waiting.
enum class Envoi : unsigned char { Attendu, EnRafale };

// Whether an element is scrolled to the middle of its view (its scrolling columns' and the
// window's) before it is measured, or measured where it is.
enum class Defilement : unsigned char { SurPlace, AuMilieu };

enum class Monture : unsigned char {
    NavigateurSeul, // the browser and its page shell, nothing of ours in the page
    AvecInterface,  // and the UI layer's back end with a renderer, and the bridge
};

template <class Base = EssaiEnDomicileTemporaire>
class ChromiumSansTete : public Base {
protected:
    explicit ChromiumSansTete(Monture monture = Monture::AvecInterface) : monture_(monture) {}

    // The base first: the browser starts in its home.
    void SetUp() override {
        Base::SetUp();
        if (!::testing::Test::HasFatalFailure())
            ouvrir();
    }
    // The browser goes before the base's home does.
    void TearDown() override {
        fermer();
        Base::TearDown();
    }

    std::expected<json::Value, std::string> evaluer(std::string script) {
        return executer(io, vue::evaluer(*navigateur, std::move(script)));
    }

    // The script's result; a failed evaluation fails the test.
    json::Value page(std::string script) {
        auto r = evaluer(std::move(script));
        EXPECT_TRUE(r) << r.error();
        return r ? *r : json::Value();
    }

    // Lets whatever is ready on the loop run (render passes, task steps, the page's events).
    void laisser_passer() {
        io.restart();
        io.poll();
    }

    // Turns the loop until `condition` holds; whether it did before the limit.
    template <class Condition>
    bool tourner_jusqu_a(Condition&& condition,
                         std::chrono::milliseconds limite = limite_par_defaut) {
        // The guard keeps the loop waiting while an answer is on its way from another thread.
        auto garde = asio::make_work_guard(io);
        return attendre_que(std::forward<Condition>(condition), limite, [this] {
            io.restart();
            io.run_for(std::chrono::milliseconds(10));
        });
    }

    // Turns the loop until the page script returns true.
    bool attendre_la_page(const std::string& script,
                          std::chrono::milliseconds limite = limite_par_defaut) {
        return tourner_jusqu_a([&] { return page(script) == json::Value(true); }, limite);
    }

    // --- real input (essai_saisie.hpp) ---------------------------------------------------------
    // Each call waits for the browser to have dispatched the event in the page, turning the
    // loop meanwhile, so the page's events reach their handlers; EnRafale sends without waiting,
    // for bursts faster than the program answers. The page's answers to a burst come as the
    // loop turns (tourner_jusqu_a).

    // The left button pressed at (x, y), the pointer brought there first.
    void appuyer(double x, double y, Modificateurs m = {}) {
        saisie("Input.dispatchMouseEvent",
               evenement_souris("mouseMoved", x, y, BoutonSouris::Aucun, m));
        saisie("Input.dispatchMouseEvent",
               evenement_souris("mousePressed", x, y, BoutonSouris::Gauche, m));
    }
    // A move with the left button held.
    void glisser(double x, double y, Envoi envoi = Envoi::Attendu) {
        saisie("Input.dispatchMouseEvent",
               evenement_souris("mouseMoved", x, y, BoutonSouris::Gauche), envoi);
    }
    void relacher(double x, double y) {
        saisie("Input.dispatchMouseEvent",
               evenement_souris("mouseReleased", x, y, BoutonSouris::Gauche));
    }
    // A move with no button held.
    void survoler(double x, double y, Envoi envoi = Envoi::Attendu) {
        saisie("Input.dispatchMouseEvent",
               evenement_souris("mouseMoved", x, y, BoutonSouris::Aucun), envoi);
    }
    // A press and release of the left button at (x, y).
    void cliquer(double x, double y) {
        appuyer(x, y);
        relacher(x, y);
    }
    // A right click at (x, y): the page gets its contextmenu event on the press.
    void clic_droit(double x, double y) {
        for (const char* type : {"mouseMoved", "mousePressed", "mouseReleased"}) {
            json::Value p = {
                {"type", type}, {"x", x}, {"y", y}, {"pointerType", "mouse"}, {"modifiers", 0}};
            const bool bouton = std::string_view(type) != "mouseMoved";
            p["button"] = bouton ? "right" : "none";
            p["buttons"] = std::string_view(type) == "mousePressed" ? 2 : 0;
            p["clickCount"] = bouton ? 1 : 0;
            saisie("Input.dispatchMouseEvent", std::move(p));
        }
    }
    // One key pressed and released, with its default action (moving the focus, editing text).
    void touche(std::string_view key, Modificateurs m = {}) {
        for (auto& e : evenements_touche(key, m))
            saisie("Input.dispatchKeyEvent", std::move(e));
    }
    // Text typed into the focused field, as an input method commits it.
    void inserer_texte(std::string texte, Envoi envoi = Envoi::Attendu) {
        saisie("Input.insertText", json::Value{{"text", std::move(texte)}}, envoi);
    }

    // The viewport's size, as a window of that size gives it.
    void fenetre(int largeur, int hauteur = 860) {
        auto r = executer(io, navigateur->appeler("Emulation.setDeviceMetricsOverride",
                                                  json::Value{{"width", largeur},
                                                              {"height", hauteur},
                                                              {"deviceScaleFactor", 1},
                                                              {"mobile", false}}));
        ASSERT_TRUE(r) << r.error().texte;
    }

    // The viewport centre of the element that the script expression gives, scrolled to the
    // middle of its view first when asked; a failure when there is none.
    std::pair<double, double> centre_de(std::string_view expression,
                                        Defilement defilement = Defilement::SurPlace) {
        const json::Value r = page(fmt::format(
            R"(const e = {};
if (!e) return null;{}
const r = e.getBoundingClientRect();
return [r.x + r.width / 2, r.y + r.height / 2];)",
            expression,
            defilement == Defilement::AuMilieu ? "\ne.scrollIntoView({block: 'center'});" : ""));
        if (!r.is_array() || r.size() != 2) {
            ADD_FAILURE() << "nothing at " << expression;
            return {0, 0};
        }
        return {r[0].get<double>(), r[1].get<double>()};
    }

    // The viewport centre of the element with this data-testid.
    std::pair<double, double> centre(std::string_view testid) {
        return centre_de(fmt::format(R"(document.querySelector('[data-testid="{}"]'))", testid));
    }

    void saisie(std::string methode, json::Value parametres, Envoi envoi = Envoi::Attendu) {
        if (envoi == Envoi::EnRafale) {
            navigateur->envoyer(methode, parametres);
            return;
        }
        auto r = executer(io, navigateur->appeler(std::move(methode), std::move(parametres)));
        EXPECT_TRUE(r) << r.error().texte;
    }

    asio::io_context io;
    std::unique_ptr<vue::Navigateur> navigateur;
    std::unique_ptr<vue::WebViewBackend> backend;
    std::unique_ptr<vue::PontNavigateur> pont;
    std::unique_ptr<ui::Renderer> renderer;

private:
    void ouvrir() {
        auto ouvert = executer(
            io, vue::Navigateur::ouvrir(io.get_executor(),
                                        std::make_unique<vue::Chromium>(vue::OptionsChromium{
                                            .affichage = vue::Affichage::SansTete}),
                                        vue::configuration_fenetre()));
        ASSERT_TRUE(ouvert) << ouvert.error();
        navigateur = std::move(*ouvert);
        if (monture_ == Monture::NavigateurSeul)
            return;
        auto attache = executer(io, vue::WebViewBackend::attach(*navigateur));
        ASSERT_TRUE(attache) << attache.error();
        backend = std::move(*attache);
        pont = std::make_unique<vue::PontNavigateur>(*navigateur);
        renderer = std::make_unique<ui::Renderer>(io.get_executor(), *backend);
    }

    // The renderer sends to the back end, which sends to the navigator: torn down in that order.
    // A worker that has just handed a result back may still hold work on the loop for a moment.
    void fermer() {
        renderer.reset();
        pont.reset();
        backend.reset();
        navigateur.reset();
        io.restart();
        io.run_for(std::chrono::milliseconds(50));
    }

    Monture monture_;
};

} // namespace ormelis::essai
