#include "vue/profil_chromium.hpp"

#include "systeme/fichier.hpp"

#include "json/sink.hpp"
#include "json/value.hpp"

namespace ormelis::vue {

std::string preferences_profil() {
    json::Value p = json::Value::object();
    p["translate"]["enabled"] = false;
    // The offer to save a password typed into a page.
    p["credentials_enable_service"] = false;
    // 2 blocks; the page runs no script, so this is a second lock.
    p["profile"]["default_content_setting_values"]["notifications"] = 2;
    // 2 preloads nothing: no connection opened ahead of a request the page has not made (to a
    // link's host, or to the address of a window the page opens and that is closed at once).
    p["net"]["network_prediction_options"] = 2;
    return json::write_compact(p);
}

std::expected<void, systeme::ErreurSysteme> preparer_profil(const std::filesystem::path& profil) {
    if (auto r = systeme::creer_dossiers_manquants(profil / "Default", 0700); !r)
        return r;
    if (auto r = systeme::remplacer_fichier(profil / "Default" / "Preferences",
                                            preferences_profil(), 0600);
        !r)
        return r;
    // The mark of a profile that has run before: no first-run page or dialog.
    return systeme::remplacer_fichier(profil / "First Run", "", 0600);
}

} // namespace ormelis::vue
