// The test's own X client (essai_affichage.hpp), kept out of the unity groups of the tests: Xlib's
// macros would meet their names.
#include "essai_affichage.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstring>
#include <memory>

namespace ormelis::essai {

namespace {

struct FermerAffichage {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using Connexion = std::unique_ptr<Display, FermerAffichage>;

// The window's _NET_WM_NAME, in UTF-8.
std::string titre_de(Display* d, Window fenetre) {
    const Atom nom = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0;
    unsigned long reste = 0;
    unsigned char* valeur = nullptr;
    std::string titre;
    if (XGetWindowProperty(d, fenetre, nom, 0, 1024, False, utf8, &type, &format, &n, &reste,
                           &valeur) == Success &&
        valeur != nullptr) {
        titre.assign(reinterpret_cast<const char*>(valeur), n);
        XFree(valeur);
    }
    return titre;
}

// A starting browser makes and destroys windows while the test looks at them: a request on a
// window already gone fails with BadWindow, and Xlib's own handler would end the test's process.
// Such a window is simply not the one sought.
int ignorer_erreur(Display* /*d*/, XErrorEvent* /*e*/) {
    return 0;
}

Connexion ouvrir(const std::string& affichage) {
    XSetErrorHandler(ignorer_erreur);
    return Connexion(XOpenDisplay(affichage.c_str()));
}

// The shown window of that title among `fenetre`'s children, or theirs: a window manager that
// frames windows makes each client the child of its frame.
std::optional<unsigned long> chercher(Display* d, Window fenetre, std::string_view titre,
                                      int profondeur) {
    Window racine = 0;
    Window parent = 0;
    Window* enfants = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, fenetre, &racine, &parent, &enfants, &n) == 0)
        return std::nullopt;
    std::optional<unsigned long> trouvee;
    for (unsigned int i = 0; i < n && !trouvee; ++i) {
        XWindowAttributes attributs{};
        if (XGetWindowAttributes(d, enfants[i], &attributs) == 0 ||
            attributs.map_state != IsViewable)
            continue;
        if (titre_de(d, enfants[i]) == titre)
            trouvee = enfants[i];
        else if (profondeur > 1)
            trouvee = chercher(d, enfants[i], titre, profondeur - 1);
    }
    if (enfants != nullptr)
        XFree(enfants);
    return trouvee;
}

} // namespace

std::optional<unsigned long> fenetre_nommee(const std::string& affichage, std::string_view titre) {
    const Connexion d = ouvrir(affichage);
    if (!d)
        return std::nullopt;
    return chercher(d.get(), DefaultRootWindow(d.get()), titre, 2);
}

std::optional<PlaceFenetre> place_fenetre(const std::string& affichage, unsigned long fenetre) {
    const Connexion d = ouvrir(affichage);
    if (!d)
        return std::nullopt;
    const Window racine = DefaultRootWindow(d.get());
    // The window itself, in the screen's coordinates.
    XWindowAttributes attributs{};
    int x = 0;
    int y = 0;
    Window enfant = 0;
    if (XGetWindowAttributes(d.get(), fenetre, &attributs) == 0 ||
        XTranslateCoordinates(d.get(), fenetre, racine, 0, 0, &x, &y, &enfant) == 0)
        return std::nullopt;
    PlaceFenetre place;
    place.fenetre = {x, y, attributs.width, attributs.height};
    // Its ancestor among the root's children: the frame, under a window manager that draws one.
    Window haut = fenetre;
    for (;;) {
        Window r = 0;
        Window parent = 0;
        Window* enfants = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d.get(), haut, &r, &parent, &enfants, &n) == 0)
            return std::nullopt;
        if (enfants != nullptr)
            XFree(enfants);
        if (parent == racine || parent == 0)
            break;
        haut = parent;
    }
    XWindowAttributes cadre{};
    if (XGetWindowAttributes(d.get(), haut, &cadre) == 0)
        return std::nullopt;
    place.cadre = {cadre.x, cadre.y, cadre.width + 2 * cadre.border_width,
                   cadre.height + 2 * cadre.border_width};
    return place;
}

bool gestionnaire_present(const std::string& affichage) {
    const Connexion d = ouvrir(affichage);
    if (!d)
        return false;
    const Atom verification = XInternAtom(d.get(), "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0;
    unsigned long reste = 0;
    unsigned char* valeur = nullptr;
    const bool present =
        XGetWindowProperty(d.get(), DefaultRootWindow(d.get()), verification, 0, 1, False,
                           XA_WINDOW, &type, &format, &n, &reste, &valeur) == Success &&
        n == 1;
    if (valeur != nullptr)
        XFree(valeur);
    return present;
}

bool demander_la_fermeture(const std::string& affichage, unsigned long fenetre) {
    const Connexion d = ouvrir(affichage);
    if (!d)
        return false;
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = fenetre;
    e.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const bool envoye = XSendEvent(d.get(), fenetre, False, NoEventMask, &e) != 0;
    XSync(d.get(), False);
    return envoye;
}

} // namespace ormelis::essai
