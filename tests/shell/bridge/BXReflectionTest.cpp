/*
 * Checks the native side of the bridge. It covers class records built from C++ members, type-code
 * method signatures, property attribute strings, invocations calling members with typed arguments,
 * clamped number conversion in BXTypedValue, ordered dictionaries, and deferred releases through
 * the main run loop. Records come from classRecord() and are queried by selector. An invocation
 * needs a signature, then a selector, then arguments from slot 2, before invoke. The only state
 * these tests share is TestScore::liveCount and the release queue.
 */
#include "shell/bridge/BridgeTestClasses.h"

#include "platform/runloop/RunLoop.h"
#include "shell/bridge/BXArray.h"
#include "shell/bridge/BXDictionary.h"
#include "shell/bridge/BXNumber.h"
#include "shell/bridge/BXPropertyAttributes.h"
#include "shell/bridge/BXReleaseQueue.h"
#include "shell/bridge/BXString.h"
#include "shell/bridge/BXTypedValue.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

// Reports a missing selector as a test failure and returns an empty static method instead of null,
// so the caller's comparison fails rather than dereferencing null.
const BXMethod& instanceMethod(const BXClass& cls, const char* selector)
{
    const BXMethod* method = cls.instanceMethod(selector);
    EXPECT_NE(method, nullptr) << selector;
    static const BXMethod none{};
    return method ? *method : none;
}

// The codes come from the C++ member types: a bool carries "c", 64-bit
// integers "q"/"Q", text and objects "@", raw pointers "^v".
TEST(BXReflectionTest, MethodTypesComeFromTheMemberTypes)
{
    struct Row {
        const char* selector;
        const char* types;
    };
    // Each row pairs a TestHandler selector with the codes its C++ member's return and parameter
    // types must produce, starting from the fixed "@:" for receiver and selector.
    const Row rows[] = {
        {"reportScore:toLeaderboardID:", "v@:q@"},
        {"reportScore:toLeaderboardID:withContext:", "v@:q@Q"},
        {"isLoggedIn", "c@:"},
        {"initWithName:", "@@:@"},
        {"submitScore:", "v@:@"},
        {"echoChar:", "c@:c"},
        {"echoDouble:", "d@:d"},
        {"init", "@@:"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(instanceMethod(TestHandler::classRecord(), row.selector).signature.types(), row.types) << row.selector;
    // A raw pointer parameter gives "^v", and a bool parameter gives "c", the same code as char.
    EXPECT_EQ(instanceMethod(TestOverloads::classRecord(), "ptrPointer:").signature.types(), "v@:^v");
    EXPECT_EQ(instanceMethod(TestOverloads::classRecord(), "flagBool:").signature.types(), "v@:c");
    // Class methods are kept apart from instance methods and carry the same "@:" prefix; an int
    // parameter gives "i".
    ASSERT_NE(TestHandler::classRecord().classMethod("instance"), nullptr);
    EXPECT_EQ(TestHandler::classRecord().classMethod("instance")->signature.types(), "@@:");
    EXPECT_EQ(TestHandler::classRecord().classMethod("setVerbosity:")->signature.types(), "v@:i");
}

TEST(BXReflectionTest, ClassRecordsKeepDeclarationOrderAndInheritFromTheRoot)
{
    const BXClass& cls = TestHandler::classRecord();
    // The first declared member comes first in instanceMethods(), whatever its name.
    EXPECT_EQ(cls.instanceMethods().front().selector, "initWithName:");
    EXPECT_EQ(cls.superclass(), &TestHandlerBase::classRecord());
    EXPECT_TRUE(cls.isSubclassOf(BXObject::classRecord()));
    // Subclassing is one-way: the base is not a subclass of its derived class.
    EXPECT_FALSE(TestHandlerBase::classRecord().isSubclassOf(cls));
    // The root class registers init; lookups walk up the chain.
    EXPECT_NE(cls.instanceMethod("init"), nullptr);
    EXPECT_NE(cls.property("baseName"), nullptr);
    // A selector found nowhere up the chain gives null rather than throwing.
    EXPECT_EQ(cls.classMethod("nothing"), nullptr);
}

TEST(BXReflectionTest, SignaturesParseFromTypeCodeTexts)
{
    struct Row {
        const char* text;
        bool valid;
        size_t arguments;
        const char* returnType;
        size_t returnLength;
    };
    // numberOfArguments counts the receiver and selector, so "v@:i" has 3. methodReturnLength is 0
    // for void, 1 for char, and 8 for objects, 64-bit ints and char pointers. Digits such as the
    // offsets in "v16@0:8" are skipped, and a qualifier like "r" or a nested struct stays part of
    // its type. A text parses only if it holds at least a return, "@" and ":", and its braces
    // balance.
    const Row rows[] = {
        {"v@:i", true, 3, "v", 0},
        {"@@:@@", true, 4, "@", 8},
        {"q@:", true, 2, "q", 8},
        {"c@:", true, 2, "c", 1},
        {"v16@0:8", true, 2, "v", 0},
        {"r*@:", true, 2, "r*", 8},
        {"{Rect={Point=dd}{Size=dd}}@:^{Point=dd}", true, 3, "{Rect={Point=dd}{Size=dd}}", 8},
        {"v@:@\"NSString\"", true, 3, "v", 0},
        {"v", false, 0, "", 0},
        {"v@", false, 0, "", 0},
        {"{Rect@:", false, 0, "", 0},
        {"", false, 0, "", 0},
    };
    for (const Row& row : rows) {
        auto signature = BXMethodSignature::parse(row.text);
        ASSERT_EQ(signature.has_value(), row.valid) << row.text;
        if (!signature)
            continue;
        EXPECT_EQ(signature->numberOfArguments(), row.arguments) << row.text;
        EXPECT_EQ(signature->methodReturnType(), row.returnType) << row.text;
        EXPECT_EQ(signature->methodReturnLength(), row.returnLength) << row.text;
    }
    // Slot 2 is the first real argument, and its code is returned whole, here the two characters
    // "^v".
    EXPECT_EQ(BXMethodSignature::parse("v@:^v")->argumentType(2), "^v");
}

TEST(BXReflectionTest, PropertyAttributeTextsAreRead)
{
    // "T" gives the type code and "N" only marks nonatomic. Without "R" the property is
    // read-write, and the setter name capitalizes the name: value becomes setValue:.
    auto plain = BXPropertyAttributes::parse("value", "Tq,N");
    EXPECT_EQ(plain.typeCode, "q");
    EXPECT_FALSE(plain.readOnly);
    EXPECT_EQ(plain.getterSelector(), "value");
    EXPECT_EQ(plain.setterSelector(), "setValue:");

    // "G" replaces the default getter name, and "R" marks it read-only.
    auto completed = BXPropertyAttributes::parse("completed", "Tc,R,N,GisCompleted");
    EXPECT_EQ(completed.typeCode, "c");
    EXPECT_TRUE(completed.readOnly);
    EXPECT_EQ(completed.getterSelector(), "isCompleted");

    // The quoted class name is dropped from the type code. "C" selects Copy, "S" names the setter,
    // and "V" the instance variable.
    auto object = BXPropertyAttributes::parse("name", "T@\"NSString\",C,N,SrenameTo:,V_name");
    EXPECT_EQ(object.typeCode, "@");
    EXPECT_EQ(object.memory, BXPropertyAttributes::Memory::Copy);
    EXPECT_EQ(object.setterSelector(), "renameTo:");
    EXPECT_EQ(object.instanceVariable, "_name");
    // With both "&" and "W" present, the memory still reads Retain.
    EXPECT_EQ(BXPropertyAttributes::parse("x", "T@,&,W,D").memory, BXPropertyAttributes::Memory::Retain);
}

// Broken has a bool getter named flag and no setter, so only a read-only "c" property fits it.
struct Broken : BXObject {
    bool flag() const { return true; }
};

// A property whose methods are missing, or whose code disagrees with them,
// would be misread at every access: the record refuses to exist.
TEST(BXReflectionTest, APropertyMustAgreeWithItsMethods)
{
    // Constructing the record is the check: the BXClass constructor throws std::logic_error when a
    // declared property disagrees with the registered methods.
    auto make = [](const char* attributes) {
        BXClass cls("Broken", &BXObject::classRecord(), nullptr, {
            BXInstanceMethod<&Broken::flag>("flag"),
            BXDeclaredProperty("flag", attributes),
        });
    };
    EXPECT_NO_THROW(make("Tc,R"));
    EXPECT_THROW(make("Ti,R"), std::logic_error);
    EXPECT_THROW(make("Tc,N"), std::logic_error); // read-write without a setter
    // "GisFlag" names a getter that is not registered, even though the code and read-only flag
    // match.
    EXPECT_THROW(make("Tc,R,GisFlag"), std::logic_error);
}

TEST(BXReflectionTest, InvocationsCallMembersWithTheirArguments)
{
    auto handler = std::make_shared<TestHandler>();
    auto signature = handler->methodSignatureForSelector("reportScore:toLeaderboardID:withContext:");
    ASSERT_TRUE(signature);
    BXInvocation invocation(*signature);
    invocation.setSelector("reportScore:toLeaderboardID:withContext:");
    // 1 << 40 needs more than 32 bits, so the "q" slot must carry the full 64-bit value to the
    // member.
    invocation.setArgument(2, BXTypedValue('q', int64_t(1) << 40));
    invocation.setArgument(3, BXTypedValue::object(BXString::make("board")));
    invocation.setArgument(4, BXTypedValue('Q', uint64_t(9)));
    invocation.invoke(*handler);
    EXPECT_EQ(handler->lastScore, int64_t(1) << 40);
    EXPECT_EQ(handler->lastLeaderboard, "board");
    EXPECT_EQ(handler->lastContext, 9u);

    BXInvocation getter(*handler->methodSignatureForSelector("isLoggedIn"));
    getter.setSelector("isLoggedIn");
    handler->loggedIn = true;
    getter.invoke(*handler);
    // A bool result comes back with code "c" and reads as 1 when true.
    EXPECT_EQ(getter.returnValue().code(), 'c');
    EXPECT_EQ(getter.returnValue().numberAs<int>(), 1);
}

// Object parameters take nil as null (text as ""), and refuse objects of
// another class instead of casting them blindly.
TEST(BXReflectionTest, ObjectArgumentsAreCheckedDowncasts)
{
    auto handler = std::make_shared<TestHandler>();
    auto send = [&](const char* selector, std::shared_ptr<BXObject> argument) {
        BXInvocation invocation(*handler->methodSignatureForSelector(selector));
        invocation.setSelector(selector);
        invocation.setArgument(2, BXTypedValue::object(std::move(argument)));
        invocation.invoke(*handler);
    };
    // A null score does not throw; the handler then records -1.
    send("submitScore:", nullptr);
    EXPECT_EQ(handler->lastScore, -1);
    auto score = std::make_shared<TestScore>();
    score->setValue(12);
    send("submitScore:", score);
    EXPECT_EQ(handler->lastScore, 12);
    // Neither a BXString nor a TestHandler is a TestScore, so the checked downcast throws
    // BXException instead of passing a miscast pointer.
    EXPECT_THROW(send("submitScore:", BXString::make("12")), BXException);
    EXPECT_THROW(send("submitScore:", handler), BXException);
    // A null argument for a text parameter arrives as the empty string.
    send("setName:", nullptr);
    EXPECT_EQ(handler->name(), "");
    EXPECT_THROW(send("setName:", BXNumber::withDouble(3)), BXException);
}

TEST(BXReflectionTest, AnUnansweredMessageRaisesTheUnrecognizedSelectorException)
{
    auto object = std::make_shared<BXObject>();
    // The signature is parsed directly because a plain BXObject has no method for this selector to
    // take one from.
    BXInvocation invocation(*BXMethodSignature::parse("v@:"));
    invocation.setSelector("frobnicate:");
    try {
        invocation.invoke(*object);
        FAIL() << "no exception";
    } catch (const BXException& exception) {
        EXPECT_EQ(exception.name(), "NSInvalidArgumentException");
        EXPECT_TRUE(exception.reason().starts_with("frobnicate:: unrecognized selector sent to instance 0x"))
            << exception.reason();
    }
    // Invoking on a class record looks among class methods, and an unknown selector raises there
    // too.
    EXPECT_THROW(invocation.invoke(TestHandler::classRecord()), BXException);
}

TEST(BXReflectionTest, TypedValuesConvertBetweenNumberTypesWithoutOverflow)
{
    // Conversions clamp to the target's range instead of wrapping. 1e300 gives INT32_MAX, NaN
    // gives 0, UINT64_MAX gives INT64_MAX, and -5 as uint8_t gives 0.
    EXPECT_EQ(BXTypedValue('d', 1e300).numberAs<int32_t>(), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(BXTypedValue('d', std::numeric_limits<double>::quiet_NaN()).numberAs<int64_t>(), 0);
    EXPECT_EQ(BXTypedValue('Q', std::numeric_limits<uint64_t>::max()).numberAs<int64_t>(),
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(BXTypedValue('q', int64_t(-5)).numberAs<uint8_t>(), 0);
    // Any nonzero value reads as true, and a null object reads as 0.
    EXPECT_EQ(BXTypedValue('c', int8_t(2)).numberAs<bool>(), true);
    EXPECT_EQ(BXTypedValue::object(nullptr).numberAs<int>(), 0);
    // A zero value of a char-pointer type holds null text, and a zero struct keeps "{" as its
    // code.
    EXPECT_EQ(BXTypedValue::zero("r*").textValue(), nullptr);
    EXPECT_EQ(BXTypedValue::zero("{Point=dd}").code(), '{');
}

TEST(BXReflectionTest, DictionariesKeepInsertionOrder)
{
    BXDictionary dictionary;
    dictionary.set("zeta", BXString::make("z"));
    dictionary.set("alpha", BXString::make("a"));
    // Setting an existing key replaces its object in place, so zeta stays first and the count
    // stays at 2.
    dictionary.set("zeta", BXString::make("again"));
    ASSERT_EQ(dictionary.entries().size(), 2u);
    EXPECT_EQ(dictionary.entries()[0].first, "zeta");
    EXPECT_EQ(std::static_pointer_cast<BXString>(dictionary.objectForKey("zeta"))->text(), "again");
    EXPECT_EQ(dictionary.objectForKey("missing"), nullptr);
}

TEST(BXReflectionTest, DeferredReleasesHappenAtTheNextRunLoopIteration)
{
    int before = TestScore::liveCount;
    // The queue holds the only reference, so the score stays alive, and counted, until the queue
    // is drained.
    BXReleaseQueue::defer(std::make_shared<TestScore>());
    EXPECT_EQ(TestScore::liveCount, before + 1);
    // Spins the main run loop until the deferred release has run or the limit passes.
    platform::RunLoop::main().runUntil([&] { return TestScore::liveCount == before; }, 5);
    EXPECT_EQ(TestScore::liveCount, before);
    EXPECT_EQ(BXReleaseQueue::pendingCount(), 0u);
}

} // namespace
