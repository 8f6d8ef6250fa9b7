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

} // namespace

std::optional<unsigned long> fenetre_nommee(const std::string& affichage, std::string_view titre) {
    const Connexion d = ouvrir(affichage);
    if (!d)
        return std::nullopt;
    Window racine = 0;
    Window parent = 0;
    Window* enfants = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d.get(), DefaultRootWindow(d.get()), &racine, &parent, &enfants, &n) == 0)
        return std::nullopt;
    std::optional<unsigned long> trouvee;
    for (unsigned int i = 0; i < n && !trouvee; ++i) {
        XWindowAttributes attributs{};
        if (XGetWindowAttributes(d.get(), enfants[i], &attributs) != 0 &&
            attributs.map_state == IsViewable && titre_de(d.get(), enfants[i]) == titre)
            trouvee = enfants[i];
    }
    if (enfants != nullptr)
        XFree(enfants);
    return trouvee;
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
