// The event trigger's rules: each comparison by the comparison value's type
// name, the errors of values of another type or text that does not parse,
// missing values with their warning, the three ways of combining rules and
// the repetition limit.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Tests/Scripts/Analytics/TrackerTestSupport.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace AnalyticsScripts;
using namespace TrackerTests;
using EngineScriptTests::Call;
using EngineScriptTests::Outcome;

namespace
{
DravikClass* RuleClass()
{
    return dravik_class_from_name(dravik_image_loaded(kAnalyticsPackageAssembly), kAnalyticsNamespace, "TriggerRule");
}

// One probe holds a known value of each kind the rules compare: int 10, byte 7, "abc", true, an
// enum and 0.5. The tables in the tests depend on these values, so changing one changes the
// expected results.
struct RuleTest : TrackerTest
{
    ProbeScript* probe = nullptr;
    void SetUp() override
    {
        TrackerTest::SetUp();
        GameObject& go = NewObject("probe");
        probe = NewProbe(go);
        probe->number = 10;
        probe->small = 7;
        probe->text = dravik_string_new("abc");
        probe->flag = true;
        probe->mode = kTriggerAny;
        probe->ratio = 0.5f;
    }
    // Calls the rule's Test without arguments and returns the Outcome, leaving a raised exception
    // for the test to inspect.
    Outcome Test(TriggerRuleScript* rule) { return Call(RuleClass(), "Test", rule); }
};

// m_ApplyRules has to be true, because a trigger that does not apply its rules passes without
// reading them.
EventTriggerScript* TriggerWithRules(int32_t combine)
{
    EventTriggerScript* trigger = NewEventTrigger();
    trigger->m_ApplyRules = true;
    trigger->m_TriggerBool = combine;
    return trigger;
}

// Passes a null game object, so warnings logged during the call name no object.
bool TestTrigger(EventTriggerScript* trigger)
{
    return Call(dravik_object_get_class(&trigger->header), "Test", trigger, {nullptr}).Bool();
}
} // namespace

TEST_F(RuleTest, EachTypeNameChoosesItsComparison)
{
    struct Case
    {
        const char* path;
        int32_t op;
        const char* type;
        const char* c;
        const char* c2;
        bool expected;
    };
    // Between excludes its bounds: 10 lies between 5 and 10.5 but not between 5 and 10. That also
    // shows that bounds for an Int32 may have fractions. Numbers and booleans tolerate surrounding
    // spaces, enum names ignore case, and strings respect it. An ordering operator on a string,
    // boolean or enum gives false without an error, and so does the unknown operator 8.
    const Case cases[] = {
        {"number", kOperatorBetween, "System.Int32", "5", "10", false},
        {"number", kOperatorBetweenOrEqual, "System.Int32", "5", "10", true},
        {"number", kOperatorBetween, "System.Int32", "5", "10.5", true},
        {"number", kOperatorEquals, "System.Int32", " 10 ", nullptr, true},
        {"number", kOperatorNotEquals, "System.Int32", "10", nullptr, false},
        {"number", kOperatorGreaterThan, "System.Int32", "9.99", nullptr, true},
        {"number", kOperatorGreaterThanOrEqual, "System.Int32", "10", nullptr, true},
        {"number", kOperatorLessThan, "System.Int32", "10", nullptr, false},
        {"number", kOperatorLessThanOrEqual, "System.Int32", "10.00000001", nullptr, true},
        {"number", 8, "System.Int32", "10", nullptr, false},
        {"ratio", kOperatorEquals, "System.Single", "0.5", nullptr, true},
        {"reads", kOperatorEquals, "System.Int32", "10", nullptr, true},
        // Unsigned and 8-bit types compare as objects: a byte never equals a text.
        {"small", kOperatorEquals, "System.Byte", "7", nullptr, false},
        {"small", kOperatorNotEquals, "System.Byte", "7", nullptr, true},
        {"text", kOperatorEquals, "System.String", "abc", nullptr, true},
        {"text", kOperatorEquals, "System.String", "ABC", nullptr, false},
        {"text", kOperatorNotEquals, "System.String", "ABC", nullptr, true},
        {"text", kOperatorGreaterThan, "System.String", "a", nullptr, false},
        {"text", kOperatorLessThan, "System.String", "b", nullptr, false},
        {"flag", kOperatorEquals, "System.Boolean", "True", nullptr, true},
        {"flag", kOperatorNotEquals, "System.Boolean", " false ", nullptr, true},
        {"flag", kOperatorGreaterThan, "System.Boolean", "false", nullptr, false},
        {"mode", kOperatorEquals, "Enum", "ANY", nullptr, true},
        {"mode", kOperatorNotEquals, "Enum", "All", nullptr, true},
        {"mode", kOperatorGreaterThan, "Enum", "All", nullptr, false},
        // Any other type name: the value's own equality against the text.
        {"text", kOperatorEquals, "System.Object", "abc", nullptr, true},
    };
    for (const Case& c : cases)
    {
        const Outcome outcome = Test(Rule(probe, c.path, c.op, c.type, c.c, c.c2));
        // The exception is checked first and ends the test, because a call that raised has no
        // boolean result to read.
        ASSERT_EQ(outcome.exception, nullptr) << c.path << " " << c.type << " " << outcome.ExceptionMessage();
        EXPECT_EQ(outcome.Bool(), c.expected) << c.path << " op " << c.op << " " << c.type << " " << c.c;
    }
}

TEST_F(RuleTest, ValuesOfAnotherTypeAndTextsThatDoNotParseRaise)
{
    struct Case
    {
        const char* path;
        const char* type;
        const char* c;
        const char* exception;
    };
    // A number must be boxed as exactly the named type; the int 10 is not widened to Single or
    // Int64, nor the byte 7 to Int32. The Enum row fails on the cast even though "ten" would not
    // parse either. In the last two rows the value has the right type and the text is at fault,
    // hence FormatException.
    const Case cases[] = {
        {"number", "System.Single", "10", "System.InvalidCastException"},
        {"number", "System.Int64", "10", "System.InvalidCastException"},
        {"small", "System.Int32", "7", "System.InvalidCastException"},
        {"text", "System.Int32", "1", "System.InvalidCastException"},
        {"number", "System.String", "10", "System.InvalidCastException"},
        {"number", "System.Boolean", "true", "System.InvalidCastException"},
        {"number", "Enum", "ten", "System.InvalidCastException"},
        {"flag", "System.Boolean", "yes", "System.FormatException"},
        {"number", "System.Int32", "ten", "System.FormatException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Test(Rule(probe, c.path, kOperatorEquals, c.type, c.c)).ExceptionClass(), c.exception) << c.path << " " << c.type;
}

TEST_F(RuleTest, MissingValuesFailWithTheirMessagesAndWarnOnlyWhenTheyDo)
{
    TriggerRuleScript* noTarget = Rule(nullptr, "number", kOperatorEquals, "System.Int32", "10");
    // SetUp leaves probe->next unset, so the path resolves but ends in null. That counts as a
    // missing tested value, just like a rule without a target.
    TriggerRuleScript* nullValue = Rule(probe, "next", kOperatorEquals, "System.Object", "x");
    TriggerRuleScript* noComparison = Rule(probe, "number", kOperatorEquals, "System.Int32", "10");
    // The comparison value can be absent at three depths: no value property at all, a property
    // without its target, and below a field whose text is null. All three give the same message.
    noComparison->m_Value = nullptr;
    TriggerRuleScript* noComparisonField = Rule(probe, "number", kOperatorEquals, "System.Int32", "10");
    reinterpret_cast<ValuePropertyScript*>(noComparisonField->m_Value)->m_Target = nullptr;
    TriggerRuleScript* nullText = Rule(probe, "number", kOperatorEquals, "System.Int32", nullptr);
    const std::pair<TriggerRuleScript*, const char*> cases[] = {
        {noTarget, "The tested value is missing."},       {nullValue, "The tested value is missing."},
        {noComparison, "The comparison value is missing."}, {noComparisonField, "The comparison value is missing."},
        {nullText, "The comparison value is missing."},
    };
    for (const auto& [rule, expected] : cases)
    {
        bool error = false;
        DravikString* message = nullptr;
        // The two-argument Test reports through references, so it gets the addresses of the flag
        // and of the message.
        void* arguments[] = {&error, &message};
        DravikObject* exception = nullptr;
        DravikObject* result =
            dravik_runtime_invoke(dravik_class_get_method_from_name(RuleClass(), "Test", 2), rule, arguments, &exception);
        // Missing values are reported through the flag and the message, not by an exception. This
        // check comes before the unboxing because a call that raised leaves no result.
        ASSERT_EQ(exception, nullptr);
        EXPECT_FALSE(*static_cast<bool*>(dravik_object_unbox(result)));
        EXPECT_TRUE(error);
        EXPECT_EQ(message != nullptr ? dravik_string_to_utf8(message) : "<null>", expected);
    }

    // In a trigger: the failing rule is named by its position and the
    // object; a rule that fails without an error is not logged.
    EventTriggerScript* trigger = TriggerWithRules(kTriggerAny);
    // This rule is valid and simply false, since 10 is not 11, so it must stay out of the log. The
    // broken rule after it is the second, and the warning counts from one.
    AddRule(trigger, Rule(probe, "number", kOperatorEquals, "System.Int32", "11"));
    AddRule(trigger, noComparison);
    LogCapture log;
    VorlaEngineScripts::GameObjectScript* probeObject = VorlaEngineScripts::GetGameObject(&probe->base.base.base);
    EXPECT_FALSE(Call(dravik_object_get_class(&trigger->header), "Test", trigger, {probeObject}).Bool());
    EXPECT_NE(log.Text().find("Analytics event trigger rule 2 failed: The comparison value is missing. on game object \"probe\"\n"),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(log.Text().find("rule 1"), std::string::npos);
    // Other lines may have been captured too, so just the rule warnings are checked for their
    // channel.
    for (const LogCapture::Line& line : log.Lines())
    {
        if (line.text.find("Analytics event trigger rule") != std::string::npos)
        {
            EXPECT_EQ(line.channel, LogType_Warning) << line.text;
        }
    }
    // The same trigger runs again without a game object. The message must then end directly after
    // its full stop, with no object suffix.
    LogCapture quiet;
    EXPECT_FALSE(TestTrigger(trigger));
    EXPECT_NE(quiet.Text().find("Analytics event trigger rule 2 failed: The comparison value is missing.\n"), std::string::npos)
        << quiet.Text();
}

TEST_F(RuleTest, RulesCombineByAllAnyOrNoneAndAreAllTested)
{
    struct Case
    {
        int32_t combine;
        std::vector<bool> rules;
        bool expected;
    };
    // Without rules, All and None pass and Any does not. The combining value 3 matches none of the
    // three modes and gives false even though its rule passes.
    const Case cases[] = {
        {kTriggerAll, {}, true},           {kTriggerAny, {}, false},         {kTriggerNone, {}, true},
        {kTriggerAll, {true, true}, true}, {kTriggerAll, {true, false}, false}, {kTriggerAny, {false, true}, true},
        {kTriggerAny, {false, false}, false}, {kTriggerNone, {false, false}, true}, {kTriggerNone, {true, false}, false},
        {3, {true}, false},
    };
    for (const Case& c : cases)
    {
        EventTriggerScript* trigger = TriggerWithRules(c.combine);
        // The tested value is 10, so "10" makes a rule pass and "11" makes it fail.
        for (bool passes : c.rules)
            AddRule(trigger, Rule(probe, "reads", kOperatorEquals, "System.Int32", passes ? "10" : "11"));
        // Reset for every case, so the count below belongs to this trigger alone. Any with {false,
        // true} must reach 4, as must All with {true, false}, where the first failure could have
        // ended the work early.
        ProbeReads() = 0;
        EXPECT_EQ(TestTrigger(trigger), c.expected) << c.combine << " of " << c.rules.size();
        // Each rule reads its value twice, decided or not.
        EXPECT_EQ(ProbeReads(), 2 * static_cast<int>(c.rules.size()));
    }
}

TEST_F(RuleTest, ARepetitionLimitPassesThatManyTimesThenTestsNoRule)
{
    EventTriggerScript* trigger = TriggerWithRules(kTriggerAll);
    // Three passes are allowed, so five tests give true three times and then false. The counter
    // stops at 3 because refused tests do not raise it.
    trigger->m_Repetitions = 3;
    AddRule(trigger, Rule(probe, "reads", kOperatorGreaterThan, "System.Int32", "0"));
    std::vector<bool> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(TestTrigger(trigger));
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, false, false}));
    EXPECT_EQ(trigger->repetitionCount, 3);
    // Three tests of one rule at two reads each make 6; the two refused tests add none. The
    // counter is not reset in this test, so it has to be zero when the test starts.
    EXPECT_EQ(ProbeReads(), 6) << "the rules are not read once the limit is reached";

    // Without rules applied the limit does nothing and nothing is counted.
    trigger->m_ApplyRules = false;
    // Set back to zero so that the final check can show that five passing tests left it untouched.
    trigger->repetitionCount = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(TestTrigger(trigger));
    EXPECT_EQ(trigger->repetitionCount, 0);
}

TEST_F(RuleTest, RulesAreAddedWithDefaultsAndRemovedByIndex)
{
    EventTriggerScript* trigger = NewEventTrigger();
    EXPECT_TRUE(trigger->m_IsTriggerExpanded);
    EXPECT_EQ(trigger->m_Type, kTriggerLifecycle);
    EXPECT_FLOAT_EQ(trigger->m_InitTime, 5.0f);
    EXPECT_FLOAT_EQ(trigger->m_RepeatTime, 5.0f);
    EXPECT_EQ(trigger->m_Repetitions, 0);
    DravikClass* triggerClass = dravik_object_get_class(&trigger->header);
    Call(triggerClass, "AddRule", trigger);
    Call(triggerClass, "AddRule", trigger);
    EXPECT_EQ(dravik_list_count(trigger->m_Rules->m_Rules), 2);
    // The index is passed by address, so assigning the variable changes the argument of the next
    // call. 5 is out of range for a list of two rules and must raise without removing anything,
    // after which index 0 leaves one rule.
    int32_t index = 5;
    EXPECT_EQ(Call(triggerClass, "RemoveRule", trigger, {&index}).ExceptionClass(), "System.ArgumentOutOfRangeException");
    index = 0;
    EXPECT_EQ(Call(triggerClass, "RemoveRule", trigger, {&index}).exception, nullptr);
    EXPECT_EQ(dravik_list_count(trigger->m_Rules->m_Rules), 1);
    // A default rule has no values: it fails with its error.
    LogCapture quiet;
    // Applying the rules is what brings the remaining rule into play; without it the trigger would
    // pass.
    trigger->m_ApplyRules = true;
    EXPECT_FALSE(TestTrigger(trigger));
}
