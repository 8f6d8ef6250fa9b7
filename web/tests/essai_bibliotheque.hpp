#pragma once

// The program's library in headless Chromium against the household stand-in, paired: its rows'
// buttons and the print screen's last word, for the tests that go from a row to its PDF.
#include "essai_chromium.hpp"
#include "essai_foyer.hpp"

#include "json/sink.hpp"
#include <filesystem>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace ormelis::essai {

class BibliothequeEnPage : public ChromiumSansTete<FoyerApparie> {
protected:
    void SetUp() override {
        ChromiumSansTete::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        telechargements = domicile.dossier_utilisateur("XDG_DOWNLOAD_DIR", "Downloads");
    }

    // "PDF" or "Ouvrir" on the library's row of that name, once the shelves have come.
    void bouton_de_la_ligne(std::string_view nom, std::string_view bouton) {
        ASSERT_TRUE(attendre_la_page(fmt::format(
            "const l = [...document.querySelectorAll('li')].find(li => "
            "li.querySelector('p')?.textContent === {});"
            "const b = l && [...l.querySelectorAll('button')].find(b => b.textContent === {});"
            "if (!b) return false; b.click(); return true;",
            json::write_compact(json::Value(std::string(nom))),
            json::write_compact(json::Value(std::string(bouton))))))
            << nom;
    }

    // The status bar's text once it is no longer waiting (what it says at the limit otherwise).
    std::string statut_final() {
        std::string vu;
        (void)tourner_jusqu_a([&] {
            const auto t =
                page("const p = document.querySelector('.morvelin-impression > div > p');"
                     "return p ? p.textContent : '';");
            vu = t.is_string() ? t.get<std::string>() : "";
            return !vu.empty() && vu != "Mise en page…" && vu != "Impression…";
        });
        return vu;
    }

    std::filesystem::path telechargements;
};

} // namespace ormelis::essai
