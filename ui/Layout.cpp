/*
 * Turns the text of a JSON layout document into page descriptions with their modules and controls.
 * Reading runs top down, and a reader that finds its entry unusable returns an empty optional, so
 * the caller skips that entry and carries on with the rest. Each control is built from the
 * keyboard-shown list and then looks up its counterpart in the keyboard-hidden list for its second
 * placement. The readers share no state and borrow from the parsed document, which has to stay
 * alive until the pages are filled.
 */
#include "ui/Layout.h"

#include "ui/Theme.h"

#include <optional>

namespace quorvane::ui
{
namespace
{

// The layout comes from a file: every array is checked before it is indexed
// (juce::var's operator[] (int) on a value that is no array dereferences null).
const juce::Array<juce::var>* arrayOfSize (const juce::var& value, int size)
{
    // getArray() gives null for a missing member or a value of another type, and the exact size
    // test lets callers use fixed indices without further checks.
    auto* array = value.getArray();
    return array != nullptr && array->size() == size ? array : nullptr;
}

// The step through double uses juce::var's own conversion: a missing member gives 0 and text such
// as "12.5" gives 12.5.
float number (const juce::var& value) { return (float) (double) value; }

std::optional<juce::Rectangle<float>> readRect (const juce::var& value)
{
    if (auto* r = arrayOfSize (value, 4))
        return juce::Rectangle<float> (number (r->getReference (0)), number (r->getReference (1)),
                                       number (r->getReference (2)), number (r->getReference (3)));
    return std::nullopt;
}

std::optional<juce::Point<float>> readPoint (const juce::var& value)
{
    if (auto* p = arrayOfSize (value, 2))
        return juce::Point<float> (number (p->getReference (0)), number (p->getReference (1)));
    return std::nullopt;
}

struct Condition
{
    juce::String key, value;
};

// Only the first member of "showWhen" counts; anything else means always shown.
Condition conditionOf (const juce::var& control)
{
    // A "showWhen" that is missing or no object gives null here; an empty object is turned away
    // too, since reading member 0 below needs one to exist.
    auto* object = control["showWhen"].getDynamicObject();
    if (object == nullptr || object->getProperties().isEmpty())
        return {};
    const auto& members = object->getProperties();
    return { members.getName (0).toString(), members.getValueAt (0).toString() };
}

std::optional<ModuleSpec> readModule (const juce::var& value)
{
    if (! value.isObject())
        return std::nullopt;

    ModuleSpec module;
    module.id = value["id"].toString();
    module.title = value["title"].toString();
    // Only text is taken as a parameter id; a number or null leaves onParam empty, which stands
    // for a module without a switch.
    if (value["onParam"].isString())
        module.onParam = value["onParam"].toString();
    if (auto* groups = value["lockGroups"].getArray())
        for (const auto& group : *groups)
            module.lockGroups.add (group.toString());
    module.x = number (value["x"]);
    module.width = number (value["width"]);
    // Only the presence of an array counts; its entries are not read, so an empty one also turns
    // the tabs on.
    module.tabs = value["tabs"].isArray();
    return module;
}

bool isTwin (const ControlSpec& control, const juce::var& candidate)
{
    if (candidate["kind"].toString() != control.kind || candidate["module"].toString() != control.module
        || candidate["id"].toString() != control.id || candidate["display"].toString() != control.display)
        return false;

    const auto condition = conditionOf (candidate);
    // readControl clears the condition of a control outside "env" that names the Amp tab, while
    // the candidate still carries its raw one. Comparing with showKey would set "envelopeTab"
    // against empty text and never match, so the candidate's tab is tested directly.
    if (condition.key == "envelopeTab" && control.module != "env")
        return condition.value == "Amp";
    return condition.key == control.showKey && condition.value == control.showValue;
}

// The placement of the same control in the keyboard-hidden list: the first
// twin found decides; without one, or when its "rect" is unusable, the
// keyboard placement stays.
void placeWithoutKeyboard (ControlSpec& control, const juce::Array<juce::var>& hiddenList)
{
    control.rectNoKb = control.rect;
    control.centreNoKb = control.centre;
    for (const auto& candidate : hiddenList)
    {
        if (! isTwin (control, candidate))
            continue;
        if (const auto rect = readRect (candidate["rect"]))
        {
            control.rectNoKb = *rect;
            // A twin whose "centre" is missing or malformed keeps the keyboard centre; only a
            // valid pair replaces it.
            if (candidate.hasProperty ("centre"))
                control.centreNoKb = readPoint (candidate["centre"]).value_or (control.centre);
        }
        return;
    }
}

std::optional<ControlSpec> readControl (const juce::var& value, const juce::Array<juce::var>& hiddenList)
{
    auto condition = conditionOf (value);
    const auto module = value["module"].toString();
    // The filter modules' controls name the Amp tab, yet must show on every tab.
    if (condition.key == "envelopeTab" && module != "env")
    {
        if (condition.value != "Amp")
            return std::nullopt;
        condition = {};
    }

    const auto rect = readRect (value["rect"]);
    if (! rect)
        return std::nullopt;

    ControlSpec control;
    control.kind = value["kind"].toString();
    control.module = module;
    control.id = value["id"].toString();
    control.display = value["display"].toString();
    control.route = value["route"].toString();
    control.size = value["size"].toString();
    control.label = value["label"].toString();
    // The presence test is needed because a missing member would read as 0; a "radius" that is
    // there but not numeric still gives 0.
    control.radius = value.hasProperty ("radius") ? number (value["radius"]) : 15.0f;
    control.rect = *rect;
    if (value.hasProperty ("centre"))
        control.centre = readPoint (value["centre"]).value_or (juce::Point<float>());
    control.showKey = condition.key;
    control.showValue = condition.value;
    // Runs last, as the twin search compares the identity and condition fields set above and falls
    // back on rect and centre.
    placeWithoutKeyboard (control, hiddenList);
    return control;
}

std::optional<PageSpec> readPage (const juce::var& value)
{
    const auto& withKeyboard = value["withKeyboard"];
    const auto& withoutKeyboard = value["withoutKeyboard"];
    auto* shownList = withKeyboard["controls"].getArray();
    auto* hiddenList = withoutKeyboard["controls"].getArray();
    if (shownList == nullptr || hiddenList == nullptr)
        return std::nullopt;

    PageSpec page;
    page.name = value["name"].toString();
    // Always overwritten: a missing member reads as 0, not as the default.
    page.top = number (withKeyboard["top"]);
    page.heightKb = number (withKeyboard["height"]);
    page.heightNoKb = number (withoutKeyboard["height"]);

    if (auto* modules = value["modules"].getArray())
        for (const auto& module : *modules)
            if (auto read = readModule (module))
                page.modules.push_back (std::move (*read));

    // Only the shown list creates controls; an entry found solely in the hidden list yields
    // nothing.
    for (const auto& control : *shownList)
        if (auto read = readControl (control, *hiddenList))
            page.controls.push_back (std::move (*read));
    return page;
}

} // namespace

std::vector<PageSpec> readLayout (const juce::String& jsonText)
{
    std::vector<PageSpec> pages;
    // Kept in a named variable because list points into it; text that fails to parse gives a void
    // value, whose "pages" lookup yields no array.
    const auto document = juce::JSON::parse (jsonText);
    if (auto* list = document["pages"].getArray())
        for (const auto& page : *list)
            if (auto read = readPage (page))
                pages.push_back (std::move (*read));
    return pages;
}

std::vector<PageSpec> loadEmbeddedLayout()
{
    return readLayout (Theme::assetText ("spec.json"));
}

} // namespace quorvane::ui
