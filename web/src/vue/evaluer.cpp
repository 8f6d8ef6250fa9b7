/*
 * Runs a script in the page through Runtime.evaluate and turns the answer into a JSON value or a
 * one-line failure sentence. The script becomes the body of an async function whose result the
 * page turns into text with JSON.stringify, and that text is parsed again here. A failed call, an
 * exception thrown in the page, a result with no JSON form and text that does not parse all end in
 * phrase_echec_eval, which quotes the start of the script.
 */
#include "vue/evaluer.hpp"

#include "text/unicode.hpp"
#include "vue/messages.hpp"

#include "json/reader.hpp"
#include "json/sink.hpp"

namespace ormelis::vue {

namespace {

// Skips leading white space one code point at a time, then keeps at most 60 code points, so a
// multibyte character is never cut in half; a script of only white space gives "".
std::string debut_du_script(std::string_view script) {
    std::size_t i = 0;
    while (i < script.size()) {
        const auto [c, n] = text::code_point_at(script, i);
        if (!text::is_white_space(c))
            break;
        i += n;
    }
    const std::size_t debut = i;
    for (int caracteres = 0; caracteres < 60 && i < script.size(); ++caracteres)
        i += text::code_point_at(script, i).length;
    return std::string(script.substr(debut, i - debut));
}

// What the page threw, in one line of text: an Error's description without its stack, or the
// thrown value itself.
std::string texte_exception(const json::Value& details) {
    if (const auto* exception = messages::membre(details, "exception")) {
        if (auto t = messages::texte(*exception, "description"); !t.empty()) {
            // Cuts the text at the first newline followed by four spaces and "at", where a stack
            // line starts, keeping only what comes before it.
            if (const auto pile = t.find("\n    at "); pile != std::string::npos)
                t.erase(pile);
            return t;
        }
        // With no description, a thrown string is given as it is and any other value as compact
        // JSON.
        if (const auto* valeur = messages::membre(*exception, "value"))
            return valeur->is_string() ? valeur->get<std::string>() : json::write_compact(*valeur);
    }
    auto t = messages::texte(details, "text");
    // Used when the details hold no usable exception; an empty text falls back to the word
    // "exception".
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
    // awaitPromise makes the answer wait until the async function's promise settles; returnByValue
    // brings back the string itself instead of a reference to an object in the page.
    p["awaitPromise"] = true;
    p["returnByValue"] = true;
    auto r = co_await navigateur.appeler("Runtime.evaluate", std::move(p));
    if (!r)
        co_return std::unexpected(phrase_echec_eval(script, r.error().texte));
    // An exception thrown by the script, or a rejected promise, comes back as a normal answer that
    // carries exceptionDetails, not as a failed call.
    if (const auto* details = messages::membre(*r, "exceptionDetails"))
        co_return std::unexpected(phrase_echec_eval(script, texte_exception(*details)));
    const auto* resultat = messages::membre(*r, "result");
    const auto* texte = resultat != nullptr ? messages::membre(*resultat, "value") : nullptr;
    if (texte == nullptr || !texte->is_string())
        // JSON.stringify gave undefined: a function, a symbol…
        co_return std::unexpected(phrase_echec_eval(script, "le résultat ne s'écrit pas en JSON"));
    // The value is the JSON text the page wrote, so a script ending in return {a: 1} gives the
    // string {"a":1}, parsed here into an object.
    auto valeur = json::parse(texte->get<std::string>());
    if (!valeur)
        co_return std::unexpected(phrase_echec_eval(script, valeur.error().to_string()));
    co_return std::move(*valeur);
}

} // namespace ormelis::vue
