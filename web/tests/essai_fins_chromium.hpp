#pragma once

// What Chromium 156 writes on its pipe as it ends, recorded once, under Xvfb, from the pipe of a
// window opened as the program opens it (the target's, the page's and the automatic attachment's
// ids are those of that run), for the tests that play it to the stand-in browser.
//
// Closing the window, whatever the way (its close button's WM_DELETE_WINDOW, Ctrl+W,
// Ctrl+Shift+W, window.close(), Target.closeTarget, Browser.close), gives the same six messages,
// then the browser closes its pipe and exits with code 0. A SIGTERM gives the two detaches alone,
// then the same. A SIGSEGV gives nothing: the pipe ends, the process dies by the signal. A crash
// of the page (Page.crash, or its renderer killed) gives three messages and the browser keeps
// running, showing the crash in the window.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::essai {

// The window's close button, recorded from the program's own pipe: the page's session detached
// first, with a reason that names no close.
inline const std::vector<std::string> fermeture_chromium_156 = {
    R"({"method":"Inspector.detached","params":{"reason":"Render process gone."},"sessionId":"CD85F640B17D060D0C8D1DCB5D38F038"})",
    R"({"method":"Inspector.detached","params":{"reason":"Render process gone."},"sessionId":"BA48F8C67E699053BBA790CE49658239"})",
    R"({"method":"Target.detachedFromTarget","params":{"sessionId":"CD85F640B17D060D0C8D1DCB5D38F038","targetId":"7844109FAB5723B299365AD17EF69C04"}})",
    R"({"method":"Target.targetInfoChanged","params":{"targetInfo":{"targetId":"7844109FAB5723B299365AD17EF69C04","type":"page","title":"Zorvane \u2014 \u00c9diteur de ormelis 1.0.15","url":"data:text/html,","attached":false,"canAccessOpener":false,"browserContextId":"EA3E2C40CA4C67D605298D1EF511331A"}}})",
    R"({"method":"Target.detachedFromTarget","params":{"sessionId":"BA48F8C67E699053BBA790CE49658239","targetId":"7844109FAB5723B299365AD17EF69C04"}})",
    R"({"method":"Target.targetDestroyed","params":{"targetId":"7844109FAB5723B299365AD17EF69C04"}})",
};

// SIGTERM to the browser.
inline const std::vector<std::string> sigterm_chromium_156 = {
    R"({"method":"Inspector.detached","params":{"reason":"Render process gone."},"sessionId":"36386485FA3409AD3F2E5E7B6813E843"})",
    R"({"method":"Inspector.detached","params":{"reason":"Render process gone."},"sessionId":"2F592E806E0DD9C4EC2FF36F95A54458"})",
};

// Page.crash.
inline const std::vector<std::string> plantage_chromium_156 = {
    R"({"method":"Inspector.targetCrashed","params":{},"sessionId":"689F3CF861F81425E1693550E67C48AB"})",
    R"({"method":"Inspector.targetCrashed","params":{},"sessionId":"D887E1A12F875C6CBBE892229A9350AE"})",
    R"({"method":"Target.targetCrashed","params":{"targetId":"0A5AA655D4343299D1BEFC235DAC01EE","status":"crashed","errorCode":5}})",
};

// The messages as the stand-in browser (essai_faux_navigateur.hpp) would send them: each run's
// ids become the stand-in's, its page "T1", the page's session "S1", the automatic attachment's
// "S2".
inline std::vector<std::string> pour_le_faux(const std::vector<std::string>& messages) {
    static const std::map<std::string, std::string> ids = {
        {"7844109FAB5723B299365AD17EF69C04", "T1"}, {"CD85F640B17D060D0C8D1DCB5D38F038", "S1"},
        {"BA48F8C67E699053BBA790CE49658239", "S2"}, {"36386485FA3409AD3F2E5E7B6813E843", "S1"},
        {"2F592E806E0DD9C4EC2FF36F95A54458", "S2"}, {"0A5AA655D4343299D1BEFC235DAC01EE", "T1"},
        {"689F3CF861F81425E1693550E67C48AB", "S1"}, {"D887E1A12F875C6CBBE892229A9350AE", "S2"},
    };
    std::vector<std::string> r;
    for (std::string m : messages) {
        for (const auto& [recu, faux] : ids)
            for (auto i = m.find(recu); i != std::string::npos; i = m.find(recu, i))
                m.replace(i, recu.size(), faux);
        r.push_back(std::move(m));
    }
    return r;
}

} // namespace ormelis::essai
