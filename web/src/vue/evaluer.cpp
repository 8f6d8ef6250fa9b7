#include "vue/evaluer.hpp"

#include "vue/messages.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"
#include <cstdint>

namespace ormelis::vue {

namespace {

// The length of the UTF-8 sequence starting with this byte; 1 for a stray byte, so that a
// malformed script still advances one byte at a time.
std::size_t longueur_sequence(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8)
        return 4;
    if (c >= 0xE0)
        return c < 0xF0 ? 3 : 1;
    if (c >= 0xC0)
        return 2;
    return 1;
}

char32_t point_de_code(std::string_view s, std::size_t n) {
    const auto o = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[i]));
    };
    switch (n) {
    case 2:
        return ((o(0) & 0x1F) << 6) | (o(1) & 0x3F);
    case 3:
        return ((o(0) & 0x0F) << 12) | ((o(1) & 0x3F) << 6) | (o(2) & 0x3F);
    case 4:
        return ((o(0) & 0x07) << 18) | ((o(1) & 0x3F) << 12) | ((o(2) & 0x3F) << 6) | (o(3) & 0x3F);
    default:
        return o(0);
    }
}

// Unicode White_Space.
bool blanc(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string debut_du_script(std::string_view script) {
    std::size_t i = 0;
    while (i < script.size()) {
        const auto n =
            std::min(longueur_sequence(static_cast<unsigned char>(script[i])), script.size() - i);
        if (!blanc(point_de_code(script.substr(i), n)))
            break;
        i += n;
    }
    const std::size_t debut = i;
    for (int caracteres = 0; caracteres < 60 && i < script.size(); ++caracteres)
        i += std::min(longueur_sequence(static_cast<unsigned char>(script[i])), script.size() - i);
    return std::string(script.substr(debut, i - debut));
}

// What the page threw, in one line of text: an Error's description without its stack, or the
// thrown value itself.
std::string texte_exception(const json::Value& details) {
    if (const auto* exception = messages::membre(details, "exception")) {
        if (auto t = messages::texte(*exception, "description"); !t.empty()) {
            if (const auto pile = t.find("\n    at "); pile != std::string::npos)
                t.erase(pile);
            return t;
        }
        if (const auto* valeur = messages::membre(*exception, "value"))
            return valeur->is_string() ? valeur->get<std::string>() : json::write_compact(*valeur);
    }
    auto t = messages::texte(details, "text");
    return t.empty() ? "exception" : t;
}

} // namespace

std::string phrase_echec_eval(std::string_view script, std::string_view erreur) {
    std::string s = "eval « ";
    s += debut_du_script(script);
    s += "… » : ";
    s += erreur;
    return s;
}

asio::awaitable<std::expected<json::Value, std::string>> evaluer(Navigateur& navigateur,
                                                                 std::string script) {
    json::Value p = json::Value::object();
    // The function body makes `return` legal and gives the script's names a scope of their own.
    p["expression"] =
        "(async()=>{\n" + script + "\n})().then(v=>JSON.stringify(v===undefined?null:v))";
    p["awaitPromise"] = true;
    p["returnByValue"] = true;
    auto r = co_await navigateur.appeler("Runtime.evaluate", std::move(p));
    if (!r)
        co_return std::unexpected(phrase_echec_eval(script, r.error().texte));
    if (const auto* details = messages::membre(*r, "exceptionDetails"))
        co_return std::unexpected(phrase_echec_eval(script, texte_exception(*details)));
    const auto* resultat = messages::membre(*r, "result");
    const auto* texte = resultat != nullptr ? messages::membre(*resultat, "value") : nullptr;
    if (texte == nullptr || !texte->is_string())
        // JSON.stringify gave undefined: a function, a symbol…
        co_return std::unexpected(phrase_echec_eval(script, "le résultat ne s'écrit pas en JSON"));
    auto valeur = json::parse(texte->get<std::string>());
    if (!valeur)
        co_return std::unexpected(phrase_echec_eval(script, valeur.error().to_string()));
    co_return std::move(*valeur);
}

} // namespace ormelis::vue
