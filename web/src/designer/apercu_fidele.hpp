#pragma once

#include "kinds/element.hpp"
#include "kinds/template.hpp"
#include "render/context.hpp"
#include "render/page.hpp"
#include "render_data.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

#include "json/value.hpp"
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// The canvas's faithful preview, element by element: the page the renderer draws, with each
// element's box a node of its own. A drag writes the template at every move, and a page with a
// lines table costs far more to draw and lay out whole than one box does: so each box is drawn
// again only when its element, or what it reads (the data, the theme's font and text colour, the
// page's footer), changed, and a box that only moved or changed size keeps its content and gets
// its new place alone.
namespace ormelis::designer {

// What every box of the preview reads besides its element, made once per change of the
// demonstration data or of the theme's font and text colour.
struct PageApercu {
    donnees::RenderData donnees;
    json::Value donnees_json;
    std::string police;
    std::string couleur_texte;
    std::string style_cadre; // the frame's, in the theme's font

    PageApercu(donnees::RenderData d, const kinds::ThemeConfig& theme);
    [[nodiscard]] render::RenderContext contexte() const;
};

// One box of the preview: its key among the boxes, its opening tag, and its content, shared, so
// that the box of an untouched element hands the same text to every render. A lines table alone
// in its box comes in parts (its header row apart from its rows): typing a column's label then
// sets the header row again, not the rows.
struct BoiteApercu {
    std::string cle;
    render::ElementPlacement placement;
    std::shared_ptr<const std::string> contenu;              // or
    std::shared_ptr<const render::LinesTableMarkup> tableau; // the lines table's parts

    bool operator==(const BoiteApercu&) const = default;
};

// The boxes of the last render, by key: the next one draws again only what changed.
class MemoireApercu {
public:
    // The boxes of the page's shown elements, in order, over that page.
    std::vector<BoiteApercu> boites(std::span<const kinds::TemplateElement> elements,
                                    const std::shared_ptr<const PageApercu>& page);

private:
    struct Souvenir {
        kinds::TemplateElement element;
        double pied = 0; // the page's footer top its placement was made with
        bool montre = false;
        render::ElementPlacement placement;
        std::shared_ptr<const std::string> contenu;
        std::shared_ptr<const render::LinesTableMarkup> tableau;
    };
    std::shared_ptr<const PageApercu> page_;
    std::unordered_map<std::string, Souvenir> souvenirs_;
};

// The preview layer's props: the frame's style, its boxes, the sheet's measured width.
struct ProprietesApercu {
    std::shared_ptr<const PageApercu> page;
    std::shared_ptr<const std::vector<BoiteApercu>> boites;
    double largeur_page = 0;

    bool operator==(const ProprietesApercu&) const = default;
};

// The page laid out at the printed sheet's size and scaled to the sheet's measured width;
// pointer events pass through it to the background.
ui::Node ApercuFidele(ui::Scope& scope, const ProprietesApercu& p);

} // namespace ormelis::designer
