// ui_snapshot [options]
//   Paints the view headless, as the editor shows it, into a PNG and writes
//   the hit areas of that frame as JSON.
//
//   --page N           engine page 0..3 (default 0)
//   --keyboard on|off  the on-screen keyboard (default on)
//   --audio on|off     an audio device open (default on); off shows the notice of none
//   --tab N            envelope tab 1 Amp, 2 Mod, 3 Pitch (default 1)
//   --scale S          window scale; the image is 1100 S x 700 S (default 1)
//   --set id=value     a host parameter's plain value (repeatable)
//   --lock group       locks a lock group (repeatable)
//   --hover name       the hit name under the pointer
//   --png file         the image (default snapshot.png)
//   --hits file        the hit areas (default: none written)

#include "plugin/QuorvaneProcessor.h"
#include "ui/QuorvaneView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{

using quorvane::ui::QuorvaneView;

struct Options
{
    int page = 0;
    bool keyboard = true;
    bool audio = true;
    int envelopeTab = 1;
    float scale = 1.0f;
    juce::StringArray settings;
    juce::StringArray locks;
    juce::String hover;
    juce::File png { juce::File::getCurrentWorkingDirectory().getChildFile ("snapshot.png") };
    juce::File hits;
};

bool parse (int argc, char** argv, Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String flag (argv[i]);
        if (i + 1 >= argc)
            return false;
        const juce::String value (argv[++i]);
        if (flag == "--page") options.page = value.getIntValue();
        else if (flag == "--keyboard") options.keyboard = value != "off";
        else if (flag == "--audio") options.audio = value != "off";
        else if (flag == "--tab") options.envelopeTab = value.getIntValue();
        else if (flag == "--scale") options.scale = value.getFloatValue();
        else if (flag == "--set") options.settings.add (value);
        else if (flag == "--lock") options.locks.add (value);
        else if (flag == "--hover") options.hover = value;
        else if (flag == "--png") options.png = cwd.getChildFile (value);
        else if (flag == "--hits") options.hits = cwd.getChildFile (value);
        else return false;
    }
    return options.scale > 0.0f && options.scale <= 4.0f;
}

bool applySettings (quorvane::QuorvaneProcessor& processor, const Options& options)
{
    for (const auto& setting : options.settings)
    {
        auto* parameter = processor.parameters.getParameter (setting.upToFirstOccurrenceOf ("=", false, false));
        if (parameter == nullptr || ! setting.contains ("="))
        {
            std::cerr << "unknown parameter in " << setting << "\n";
            return false;
        }
        const float plain = setting.fromFirstOccurrenceOf ("=", false, false).getFloatValue();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    auto& engine = processor.controller->engine;
    for (const auto& group : options.locks)
    {
        const int index = engine.space.groupIndex (group.toStdString());
        if (index < 0)
        {
            std::cerr << "unknown lock group " << group << "\n";
            return false;
        }
        processor.controller->setLocked (index, true);
    }
    return true;
}

juce::var hitAreasJson (const QuorvaneView& view)
{
    juce::Array<juce::var> list;
    for (const auto& [r, name] : view.hitAreas)
    {
        auto* area = new juce::DynamicObject();
        area->setProperty ("name", name);
        area->setProperty ("x", r.getX());
        area->setProperty ("y", r.getY());
        area->setProperty ("w", r.getWidth());
        area->setProperty ("h", r.getHeight());
        list.add (juce::var (area));
    }
    return list;
}

int run (const Options& options)
{
    quorvane::QuorvaneProcessor processor;
    if (options.audio)
        processor.prepareToPlay (48000.0, 512); // as with an audio device open
    if (! applySettings (processor, options))
        return 2;
    processor.interfaceState.setProperty ("keyboard", options.keyboard, nullptr);

    QuorvaneView view (processor);
    view.page = options.page;
    view.envelopeTab = options.envelopeTab;
    view.scale = options.scale;
    view.hoverName = options.hover;
    view.tick();

    juce::Image image (juce::Image::ARGB, juce::roundToInt (1100 * options.scale), juce::roundToInt (700 * options.scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (options.scale));
        view.paint (g);
    }

    options.png.deleteFile();
    juce::FileOutputStream out (options.png);
    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
    {
        std::cerr << "cannot write " << options.png.getFullPathName() << "\n";
        return 1;
    }

    if (options.hits != juce::File() && ! options.hits.replaceWithText (juce::JSON::toString (hitAreasJson (view))))
    {
        std::cerr << "cannot write " << options.hits.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    Options options;
    if (! parse (argc, argv, options))
    {
        std::cerr << "usage: ui_snapshot [--page N] [--keyboard on|off] [--audio on|off] [--tab N] [--scale S] [--set id=value]...\n"
                     "                   [--lock group]... [--hover name] [--png file] [--hits file]\n";
        return 2;
    }
    return run (options);
}
