#pragma once

// Real input for tests in headless Chromium: the DevTools parameters of Input.dispatchMouseEvent,
// Input.dispatchKeyEvent and Input.insertText, as a user's mouse and keyboard would give them.
// The browser turns them into the page's own pointer, mouse, key and input events, with their
// default actions (focus, capture, Tab, editing), which a script's dispatchEvent never has.
// The Chromium fixture (essai_chromium.hpp) sends them: appuyer, glisser, relacher, survoler,
// touche, inserer_texte.

#include "json/value.hpp"
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::essai {

struct Modificateurs {
    bool alt = false;
    bool ctrl = false;
    bool meta = false;
    bool shift = false;
};

// Held during a mouse event: none (a hover), or the left button.
enum class BoutonSouris : unsigned char { Aucun, Gauche };

inline int masque_modificateurs(Modificateurs m) {
    return (m.alt ? 1 : 0) | (m.ctrl ? 2 : 0) | (m.meta ? 4 : 0) | (m.shift ? 8 : 0);
}

// One mouse event at viewport (x, y). `type` is "mouseMoved", "mousePressed" or
// "mouseReleased". `bouton` is the button the event is about: a move during a press must say
// button "left" and buttons 1, or the page sees a hover and a capture never takes; a release
// says "left" with buttons 0, since nothing is held after it.
inline json::Value evenement_souris(std::string_view type, double x, double y, BoutonSouris bouton,
                                    Modificateurs m = {}) {
    const bool gauche = bouton == BoutonSouris::Gauche;
    const bool relache = type == "mouseReleased";
    json::Value p = json::Value::object();
    p["type"] = type;
    p["x"] = x;
    p["y"] = y;
    p["button"] = gauche ? "left" : "none";
    p["buttons"] = gauche && !relache ? 1 : 0;
    p["clickCount"] = gauche && type != "mouseMoved" ? 1 : 0;
    p["modifiers"] = masque_modificateurs(m);
    p["pointerType"] = "mouse";
    return p;
}

// The key down and key up of one key, named as the page's KeyboardEvent.key names it: "Tab",
// "ArrowLeft", "Delete", "F12", "a", "Z"… A printable key without Control or Meta also types its
// text.
inline std::vector<json::Value> evenements_touche(std::string_view key, Modificateurs m = {}) {
    struct Nommee {
        std::string_view key;
        int code_windows;
        std::string_view texte;
    };
    static constexpr Nommee nommees[] = {
        {"Backspace", 8, ""},    {"Tab", 9, ""},        {"Enter", 13, "\r"},
        {"Escape", 27, ""},      {" ", 32, " "},        {"End", 35, ""},
        {"Home", 36, ""},        {"ArrowLeft", 37, ""}, {"ArrowUp", 38, ""},
        {"ArrowRight", 39, ""},  {"ArrowDown", 40, ""}, {"Delete", 46, ""},
        {"ContextMenu", 93, ""}, {"F1", 112, ""},       {"F3", 114, ""},
        {"F7", 118, ""},         {"F12", 123, ""},
    };
    std::string code(key == " " ? "Space" : key);
    int code_windows = 0;
    std::string texte;
    for (const auto& n : nommees) {
        if (n.key == key) {
            code_windows = n.code_windows;
            texte = n.texte;
        }
    }
    if (code_windows == 0 && key.size() == 1) {
        const auto c = static_cast<unsigned char>(key[0]);
        if (std::isalpha(c) != 0) {
            code = std::string("Key") + static_cast<char>(std::toupper(c));
            code_windows = std::toupper(c);
        } else if (std::isdigit(c) != 0) {
            code = std::string("Digit") + key[0];
            code_windows = c;
        }
        if (!m.ctrl && !m.meta) {
            texte = std::string(key);
        }
    }
    json::Value bas = json::Value::object();
    bas["type"] = texte.empty() ? "rawKeyDown" : "keyDown";
    bas["key"] = key;
    bas["code"] = code;
    bas["windowsVirtualKeyCode"] = code_windows;
    bas["nativeVirtualKeyCode"] = code_windows;
    bas["modifiers"] = masque_modificateurs(m);
    if (!texte.empty()) {
        bas["text"] = texte;
        bas["unmodifiedText"] = texte;
    }
    json::Value haut = bas;
    haut["type"] = "keyUp";
    haut.erase("text");
    haut.erase("unmodifiedText");
    return {bas, haut};
}

} // namespace ormelis::essai
