/*
 * Checks the parameter layout that a host sees against the program's own parameter catalogue. A
 * fixture builds the layout into a value tree state attached to a processor that does no audio;
 * the tests then read the processor's parameters and use the catalogue entry behind each one as
 * the expected answer. They cover grouping and order, kind and identity, the mapping between plain
 * and normalised values, and the texts shown and typed. Counts and positions are written out as
 * numbers, so adding, moving or retyping a catalogue entry means updating them here.
 */
#include "params/ParameterFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using quorvane::params::all;
using quorvane::params::indexOf;
using quorvane::params::ParamDef;

// The least a processor must be to own a parameter state.
class BareProcessor : public juce::AudioProcessor
{
public:
    // Empty bus properties give the processor no audio inputs or outputs, which is enough because
    // no test here renders a block.
    BareProcessor() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "Bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// GoogleTest builds a new fixture for each test, so a test that moves parameters cannot disturb
// the defaults that another one reads.
class ParameterLayout : public ::testing::Test
{
protected:
    // Declared first so that JUCE's message manager exists before the processor and the state, and
    // outlives both: members are destroyed in reverse order.
    juce::ScopedJuceInitialiser_GUI juce;
    BareProcessor processor;
    // Building the state hands the layout's parameters to the processor, which is how the tests
    // can list them from there. The state refers to the processor, so it must stay declared after
    // it. The nullptr means that no undo manager is attached.
    juce::AudioProcessorValueTreeState state { processor, nullptr, "QuorvaneState", quorvane::createParameterLayout() };

    // Goes from a host parameter back to its catalogue entry through the parameter ID, the one key
    // both sides share.
    const ParamDef& defOf (const juce::AudioProcessorParameter* parameter) const
    {
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameter);
        EXPECT_NE (withId, nullptr);
        const int index = indexOf (withId->getParameterID().toStdString());
        EXPECT_GE (index, 0);
        // An unknown ID gives a negative index, which the check above has already reported;
        // raising it to 0 keeps the cast from turning it into a huge position.
        return all().at (static_cast<std::size_t> (std::max (index, 0)));
    }

    juce::RangedAudioParameter& parameter (const std::string& id)
    {
        auto* found = state.getParameter (id);
        EXPECT_NE (found, nullptr) << id;
        return *found;
    }

    // Whole numbers for the discrete kinds, so that every test value is one
    // the host parameter can hold.
    static std::vector<float> plainValuesAcross (const ParamDef& def)
    {
        std::vector<float> values { def.defaultValue };

        for (int step = 0; step <= 16; ++step)
        {
            // Seventeen evenly spaced points with both ends included. For a whole-number range of
            // 1 to 32, step 1 gives 1 + 31 / 16 = 2.9375, which is rounded to 3.
            const float plain = def.minValue + (def.maxValue - def.minValue) * static_cast<float> (step) / 16.0f;
            values.push_back (def.integer ? std::round (plain) : plain);
        }

        // Even steps are coarse at the low end of a skewed range: from 20 to 20000 the first step
        // above the minimum is already 1268.75. Adding the centre tests a point that the steps
        // would miss.
        if (def.skewExponent != 1.0f)
            values.push_back (def.skewCentre);

        return values;
    }
};

TEST_F (ParameterLayout, GroupsFollowTheLockGroupsThenGlobal)
{
    // One expected host group; size counts the parameters directly inside it.
    struct Group
    {
        const char* id;
        const char* name;
        int size;
    };

    // The order of the rows is part of the check. The sizes add up to 182, the parameter count
    // expected by the host order test.
    const std::vector<Group> expected {
        { "oscA", "Osc A", 17 },       { "oscB", "Osc B", 17 },       { "oscC", "Osc C", 17 },
        { "subNoise", "Sub + noise", 12 }, { "filter1", "Filter 1", 10 }, { "filter2", "Filter 2", 9 },
        { "ampEnv", "Amp env", 9 },    { "modEnv", "Mod env", 8 },    { "pitchEnv", "Pitch env", 9 },
        { "lfo1", "LFO 1", 7 },        { "lfo2", "LFO 2", 7 },        { "matrix", "Matrix", 24 },
        { "fx", "Effects", 25 },       { "global", "Global", 11 },
    };

    // Passing false returns direct children only, so a group nested in another would not be
    // counted here; the isEmpty check below catches that case.
    const auto groups = processor.getParameterTree().getSubgroups (false);
    // Stops the test on a mismatch, because the loop uses the group number to index the expected
    // list.
    ASSERT_EQ (groups.size(), static_cast<int> (expected.size()));

    for (int g = 0; g < groups.size(); ++g)
    {
        const auto& group = *groups[g];
        const auto& want = expected[static_cast<std::size_t> (g)];
        SCOPED_TRACE (want.id);
        EXPECT_EQ (group.getID(), want.id);
        EXPECT_EQ (group.getName(), want.name);
        EXPECT_EQ (group.getSeparator(), " | ");
        EXPECT_TRUE (group.getSubgroups (false).isEmpty());

        const auto members = group.getParameters (false);
        ASSERT_EQ (members.size(), want.size);

        // Catalogue order inside a group, and only entries of that group.
        int previous = -1;
        for (const auto* member : members)
        {
            const auto& def = defOf (member);
            // Catalogue entries outside the lock groups have an empty lockGroup, while the host
            // still shows them in a group called "global".
            EXPECT_EQ (def.lockGroup, std::string (want.id) == "global" ? "" : want.id);
            const int index = indexOf (def.id);
            // Starting from -1 lets catalogue index 0 pass. The strict comparison also rejects an
            // entry that appears twice in the group.
            EXPECT_GT (index, previous);
            previous = index;
        }
    }
}

// The host's flat list runs through the groups one after another, so an entry's position is the
// sizes of the earlier groups plus its place in its own.
TEST_F (ParameterLayout, HostOrderDiffersFromCatalogueOrderOnlyByGroup)
{
    const auto& host = processor.getParameters();
    ASSERT_EQ (host.size(), 182);

    std::set<std::string> ids;
    for (const auto* p : host)
        ids.insert (defOf (p).id);
    // The IDs come from catalogue entries, so having as many distinct ones as there are entries
    // means that none was left out of the host's list.
    EXPECT_EQ (ids.size(), all().size());

    // Position in the host's list for a few entries that moved.
    const std::vector<std::pair<std::string, int>> positions {
        { "flt1_mix", 71 },      { "flt_routing", 72 },  { "flt2_on", 73 },
        { "env1_releaseCurve", 89 }, { "env1_velocity", 90 }, { "env2_attack", 91 },
        { "env3_amount", 107 },  { "lfo1_shape", 108 },  { "mtx1_src", 122 },
        { "mtx8_amt", 145 },     { "fxDist_on", 146 },   { "fxReverb_mix", 170 },
        { "master_level", 171 }, { "macro4", 181 },
    };

    // For example, oscillators, sub and noise take 3 * 17 + 12 = 63 places, so filter 1 fills 63
    // to 72 and flt2_on comes at 73.
    for (const auto& [id, position] : positions)
        EXPECT_EQ (parameter (id).getParameterIndex(), position) << id;
}

TEST_F (ParameterLayout, KindsOfHostParameter)
{
    // The four JUCE classes do not derive from one another, so a parameter is counted at most
    // once. The expected counts add up to 182, which leaves no room for a fifth kind.
    int bools = 0, choices = 0, ints = 0, floats = 0;

    for (auto* p : processor.getParameters())
    {
        bools += dynamic_cast<juce::AudioParameterBool*> (p) != nullptr ? 1 : 0;
        choices += dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr ? 1 : 0;
        ints += dynamic_cast<juce::AudioParameterInt*> (p) != nullptr ? 1 : 0;
        floats += dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr ? 1 : 0;
    }

    EXPECT_EQ (bools, 12);
    EXPECT_EQ (choices, 43);
    EXPECT_EQ (ints, 13);
    EXPECT_EQ (floats, 114);

    for (const auto* id : { "oscA_on", "fxDelay_pingPong", "fxReverb_on" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&parameter (id)), nullptr) << id;

    // Stepped entries with step names are choices, not whole numbers.
    for (const auto* id : { "lfo1_sync", "quality", "lfo1_rateSync", "fxDelay_timeSync", "voice_mode" })
        EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (&parameter (id)), nullptr) << id;

    auto* voices = dynamic_cast<juce::AudioParameterInt*> (&parameter ("voice_poly"));
    ASSERT_NE (voices, nullptr);
    // AudioParameterInt includes both ends, so 32 is itself a value that the parameter can take.
    EXPECT_EQ (voices->getRange(), juce::Range<int> (1, 32));
    EXPECT_EQ (voices->get(), 16);

    auto* cutoff = dynamic_cast<juce::AudioParameterFloat*> (&parameter ("flt1_cutoff"));
    ASSERT_NE (cutoff, nullptr);
    EXPECT_EQ (cutoff->range.start, 20.0f);
    EXPECT_EQ (cutoff->range.end, 20000.0f);
    // An interval of 0 means that the host does not snap the value to steps.
    EXPECT_EQ (cutoff->range.interval, 0.0f);
    // The skew that puts 1000 Hz in the middle: ln 0.5 / ln ((1000 - 20) / (20000 - 20)) is about
    // 0.229905.
    EXPECT_NEAR (cutoff->range.skew, 0.229905f, 5e-7f);
    EXPECT_FALSE (cutoff->range.symmetricSkew);
    EXPECT_EQ (cutoff->get(), 20000.0f);
    EXPECT_EQ (cutoff->convertTo0to1 (1000.0f), 0.5f);
}

TEST_F (ParameterLayout, EveryParameterCarriesItsEntrysIdentity)
{
    for (auto* p : processor.getParameters())
    {
        const auto& def = defOf (p);
        SCOPED_TRACE (def.id);
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getVersionHint(), 1);
        // The length limit is far above any sensible name, so the comparison sees the name uncut.
        EXPECT_EQ (p->getName (1024), juce::String::fromUTF8 (def.name.c_str()));
        // The value texts carry their own unit, as in "+7 st", so a label would repeat it in hosts
        // that show both.
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
    }

    EXPECT_EQ (state.state.getType().toString(), "QuorvaneState");
}

// The plain value a host parameter holds, by its kind.
float heldPlainValue (juce::RangedAudioParameter& parameter)
{
    if (auto* p = dynamic_cast<juce::AudioParameterFloat*> (&parameter))
        return p->get();
    if (auto* p = dynamic_cast<juce::AudioParameterInt*> (&parameter))
        return static_cast<float> (p->get());
    if (auto* p = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return static_cast<float> (p->getIndex());
    if (auto* p = dynamic_cast<juce::AudioParameterBool*> (&parameter))
        return p->get() ? 1.0f : 0.0f;

    // A fatal assertion needs a function returning void, so the failure is recorded here and a
    // value is still returned.
    ADD_FAILURE() << "unexpected kind of host parameter";
    return 0.0f;
}

// Both directions of the host's mapping are the catalogue's, so the
// normalised value a host automates and the plain value the program reads
// (the state's raw value) always describe the same setting.
TEST_F (ParameterLayout, NormalisedValuesAgreeWithTheCatalogue)
{
    using quorvane::params::fromNormalised;
    using quorvane::params::toNormalised;

    for (auto* p : processor.getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto& def = defOf (p);
        const auto& raw = *state.getRawParameterValue (def.id);
        SCOPED_TRACE (def.id);

        const float defaultNormalised = toNormalised (def, def.defaultValue);
        EXPECT_EQ (ranged.getDefaultValue(), defaultNormalised);
        EXPECT_EQ (ranged.getValue(), defaultNormalised);
        // The raw value went through the normalised form: the default up to rounding.
        EXPECT_EQ (raw.load(), fromNormalised (def, defaultNormalised));
        EXPECT_FLOAT_EQ (raw.load(), def.defaultValue);

        for (const float plain : plainValuesAcross (def))
        {
            const float normalised = toNormalised (def, plain);
            // Exact equality is intended in both directions: the host's conversion has to give the
            // same float as the catalogue's, not just a close one.
            EXPECT_EQ (ranged.convertTo0to1 (plain), normalised) << "at " << plain;
            EXPECT_EQ (ranged.convertFrom0to1 (normalised), fromNormalised (def, normalised)) << "at " << plain;

            // Listeners are called before this returns, so the state's raw value can be read
            // straight afterwards.
            ranged.setValueNotifyingHost (normalised);
            // The expectation starts from the value actually held, not from the one sent, because
            // discrete kinds store a whole number or a switch position.
            EXPECT_EQ (ranged.getValue(), toNormalised (def, heldPlainValue (ranged))) << "at " << plain;
            EXPECT_EQ (raw.load(), fromNormalised (def, ranged.getValue())) << "at " << plain;
        }
    }
}

TEST_F (ParameterLayout, NumberParametersUseTheProgramsTexts)
{
    auto& semi = parameter ("oscA_semi");
    // A maximum length of 0 asks for the text without shortening.
    EXPECT_EQ (semi.getText (semi.convertTo0to1 (7.0f), 0), "+7 st");
    // The literal is split because the hex escape would otherwise take the digits 1 and 2 as part
    // of itself.
    EXPECT_EQ (semi.getValueForText (juce::String::fromUTF8 ("\xe2\x88\x92" "12 st")), 0.0f);

    auto& voices = parameter ("voice_poly");
    EXPECT_EQ (voices.getText (voices.getValue(), 0), "16");

    auto& cutoff = parameter ("flt1_cutoff");
    EXPECT_EQ (cutoff.getCurrentValueAsText(), "20.0 kHz");
    EXPECT_EQ (cutoff.getValueForText ("1.00 kHz"), 0.5f);

    auto& pan = parameter ("oscA_pan");
    EXPECT_EQ (pan.getText (pan.convertTo0to1 (-0.5f), 0), "L50");

    // The framework's own texts for switches and choices.
    auto& oscOn = parameter ("oscA_on");
    EXPECT_EQ (oscOn.getText (1.0f, 0), "On");
    EXPECT_EQ (oscOn.getValueForText ("off"), 0.0f);
    auto& warp = parameter ("oscA_warpMode");
    EXPECT_EQ (warp.getText (warp.convertTo0to1 (6.0f), 0), juce::String::fromUTF8 ("Asym\xe2\x88\x92"));
    auto& quality = parameter ("quality");
    EXPECT_EQ (quality.getText (quality.getValue(), 0), "Standard");
}

// Compares the host's texts with formatValue and parseValue for entries without named choices, so
// a parameter wired to other text functions would fail here.
TEST_F (ParameterLayout, NumberTextsAreTheCataloguesTexts)
{
    for (auto* p : processor.getParameters())
    {
        const auto& def = defOf (p);
        if (! def.choices.empty())
            continue;

        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (p);
        SCOPED_TRACE (def.id);

        for (const float normalised : { 0.0f, 0.1f, 0.37f, 0.5f, 0.81f, 1.0f })
        {
            // The host's conversion also snaps to a legal value: in a range of 1 to 32, 0.1 gives
            // 4.1 and then 4, so the text is made from 4.
            const float plain = ranged.convertFrom0to1 (normalised);
            const auto text = quorvane::formatValue (def, plain);
            EXPECT_EQ (ranged.getText (normalised, 0), text);
            // The text is rounded, so it is compared with what parseValue reads from it and not
            // with the normalised value it started from.
            EXPECT_EQ (ranged.getValueForText (text), ranged.convertTo0to1 (quorvane::parseValue (def, text)));
        }
    }
}

TEST_F (ParameterLayout, TypedValuesOutsideTheRangeAreClampedByTheHost)
{
    struct Case
    {
        const char* id;
        const char* text;
        float normalised;
    };

    // The parser returns what was typed and the conversion to 0..1 does the limiting: "250%" reads
    // as 2.5 and ends at 1, and "0" voices lies below the minimum of 1 and ends at 0.
    const std::vector<Case> cases {
        { "flt1_cutoff", "50 kHz", 1.0f },  { "flt1_cutoff", "5 Hz", 0.0f },   { "flt1_res", "250%", 1.0f },
        { "oscA_semi", "+40 st", 1.0f },    { "oscA_semi", "-40 st", 0.0f },   { "voice_poly", "0", 0.0f },
        { "voice_poly", "64", 1.0f },
        // Far outside the int range: still the top, not a wrapped-around number.
        { "voice_poly", "3000000000", 1.0f }, { "voice_bendUp", "99999999999999999999", 1.0f },
        { "oscA_semi", "-3000000000", 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parameter (c.id).getValueForText (c.text), c.normalised) << c.id << " from " << c.text;
}

} // namespace
