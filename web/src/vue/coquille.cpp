/*
 * Builds the HTML page the window starts from. The content policy and the title are escaped before
 * they go into the page, the custom head goes in as it is, and the body holds only the empty root
 * div.
 */
#include "vue/coquille.hpp"

namespace ormelis::vue {

namespace {

// Replaces the four characters that could close the double-quoted attribute or open markup; any
// other byte, UTF-8 included, is copied as it is, so "a<b" becomes "a&lt;b".
std::string echapper(std::string_view texte) {
    std::string s;
    s.reserve(texte.size());
    for (char c : texte) {
        switch (c) {
        case '&':
            s += "&amp;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        case '"':
            s += "&quot;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

} // namespace

std::string html_coquille(const ConfigurationFenetre& configuration) {
    std::string html;
    html.reserve(configuration.tete.size() + 512);
    html += "<!DOCTYPE html><html lang=\"fr\"><head><meta charset=\"utf-8\">";
    html += "<meta http-equiv=\"Content-Security-Policy\" content=\"";
    html += echapper(politique_contenu);
    html += "\"><title>";
    html += echapper(configuration.titre);
    html += "</title>";
    // Left unescaped because it carries the <style> element itself.
    html += configuration.tete;
    html += "</head><body><div id=\"main\"></div></body></html>";
    return html;
}

} // namespace ormelis::vue
