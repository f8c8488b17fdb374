/*
 * Native classes that tests register with the script bridge, each describing its members in a
 * BXClass record built once on first use and returned both by the static classRecord() and by the
 * virtual objectClass(). Methods that scripts can call append their selector to one shared call
 * log, so after a script call a test reads the log, usually through lastBridgeTestCall(), to see
 * which registered member ran. TestHandler inherits its base's record through the superclass
 * pointer, and its singleton and public fields let a test set up or inspect state from C++ around
 * script calls. The other classes hold members that differ only in arity or parameter type, two
 * equally matching initializers, and an initializer that returns null.
 */
#pragma once

#include "shell/bridge/BXClass.h"
#include "shell/bridge/BXException.h"
#include "shell/bridge/BXMember.h"
#include "shell/bridge/BXObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Native classes registered with the bridge only by tests. Every method
// that scripts reach records its selector, so a table can check which
// overload a call chose.
inline std::vector<std::string>& bridgeTestCalls()
{
    // Function-local static, so the log is built on first use and shared by every test in the
    // process; nothing here clears it, so a caller that needs a clean slate must clear it itself.
    static std::vector<std::string> calls;
    return calls;
}

inline std::string lastBridgeTestCall()
{
    return bridgeTestCalls().empty() ? std::string("<none>") : bridgeTestCalls().back();
}

// A score: one read-write 64-bit property, like a leaderboard score.
class TestScore : public BXObject {
public:
    int64_t value() const { return value_; }
    void setValue(int64_t value) { value_ = value; }

    // Counts instances alive right now: each constructor adds one and the destructor takes one
    // away, so a test can see whether objects made for scripts, such as those from makeScore, have
    // been destroyed.
    static inline int liveCount = 0;
    TestScore() { ++liveCount; }
    ~TestScore() override { --liveCount; }

    static const BXClass& classRecord()
    {
        // The arguments are the script-visible class name, the superclass record, the allocator
        // the bridge uses to create instances, and the member list. The attribute string follows
        // the Objective-C runtime's property notation: T with q gives a 64-bit signed type, N
        // marks it nonatomic, and with no R flag the property is read-write through value and
        // setValue:.
        static const BXClass record("TestScore", &BXObject::classRecord(), BXAlloc<TestScore>, {
            BXInstanceMethod<&TestScore::value>("value"),
            BXInstanceMethod<&TestScore::setValue>("setValue:"),
            BXDeclaredProperty("value", "Tq,N"),
        });
        return record;
    }
    // Overridden in each class so a pointer to BXObject still reports the most derived record.
    const BXClass& objectClass() const override { return classRecord(); }

private:
    int64_t value_ = 0;
};

class TestHandlerBase : public BXObject {
public:
    // Always "base"; declared read-only (R in its attributes), and TestHandler reaches it through
    // its superclass record.
    std::string baseName() const { return "base"; }

    static const BXClass& classRecord()
    {
        static const BXClass record("TestHandlerBase", &BXObject::classRecord(), BXAlloc<TestHandlerBase>, {
            BXInstanceMethod<&TestHandlerBase::baseName>("baseName"),
            BXDeclaredProperty("baseName", "T@\"NSString\",R,N"),
        });
        return record;
    }
    const BXClass& objectClass() const override { return classRecord(); }
};

// A handler in the shape of the game's shell handlers: a shared instance,
// string constants read as class properties, overloaded calls, boolean-like
// properties and initializers.
class TestHandler : public TestHandlerBase {
public:
    // Returns the slot by reference, so a test can assign nullptr to it and make the next
    // instance() call build a fresh handler.
    static std::shared_ptr<TestHandler>& shared()
    {
        static std::shared_ptr<TestHandler> instance;
        return instance;
    }
    static std::shared_ptr<TestHandler> instance()
    {
        // Created lazily on the first call; later calls return the same object until the slot is
        // reset.
        if (!shared())
            shared() = std::make_shared<TestHandler>();
        return shared();
    }
    // Registered as a class method below, so scripts read TestHandler.StatusUpdated as a constant
    // string.
    static std::string StatusUpdated() { return "TestStatusUpdated"; }
    static void setVerbosity(int level) { verbosity = level; }
    static inline int verbosity = 0;
    static void noteSomething() { bridgeTestCalls().push_back("noteSomething"); }

    std::shared_ptr<TestHandler> initWithName(const std::string& name)
    {
        bridgeTestCalls().push_back("initWithName:");
        name_ = name;
        // shared_from_this yields the base pointer type, hence the cast; it needs the object to be
        // owned by a shared_ptr already.
        return std::static_pointer_cast<TestHandler>(shared_from_this());
    }
    std::shared_ptr<TestHandler> initFailing(int)
    {
        // Throws before recording anything, so the call log gains no entry for this failed
        // initializer.
        throw BXException("TestException", "initialiser failed on purpose");
    }

    void reportScore(int64_t score, const std::string& leaderboard)
    {
        // Shares the reportScore: prefix with the three-argument form below; the log tells which
        // one a call reached.
        bridgeTestCalls().push_back("reportScore:toLeaderboardID:");
        lastScore = score;
        lastLeaderboard = leaderboard;
    }
    void reportScoreWithContext(int64_t score, const std::string& leaderboard, uint64_t context)
    {
        bridgeTestCalls().push_back("reportScore:toLeaderboardID:withContext:");
        lastScore = score;
        lastLeaderboard = leaderboard;
        // Only this form sets lastContext, so a test can see whether the context argument arrived
        // and how it was converted.
        lastContext = context;
    }
    void submitScore(const std::shared_ptr<TestScore>& score)
    {
        bridgeTestCalls().push_back("submitScore:");
        // A null score records -1, telling a nil argument apart from a score of 0.
        lastScore = score ? score->value() : -1;
    }
    std::shared_ptr<TestScore> makeScore(int64_t value)
    {
        // Each call creates a new TestScore, raising TestScore::liveCount by one until its last
        // reference goes.
        auto score = std::make_shared<TestScore>();
        score->setValue(value);
        return score;
    }
    bool isLoggedIn() const { return loggedIn; }
    // Scripts reach this as the property completed, whose attributes name isCompleted as its
    // getter (GisCompleted).
    bool isCompleted() const { return completed; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // An underscore-named property: the getter always returns 7 and the setter ignores its value,
    // so a write never changes what is read.
    int _secret() const { return 7; }
    void set_secret(int) {}
    void fail() { throw BXException("TestException", "the native call failed"); }
    // Throws a standard exception instead of a BXException, so the two kinds of native failure can
    // be compared.
    void throwPlainly() { throw std::runtime_error("not a bridge exception"); }
    // The echo methods return their argument unchanged, so the value a script gets back shows how
    // it was converted in both directions; int8_t maps to the one-byte code c.
    int echoInt(int value) { return value; }
    int8_t echoChar(int8_t value) { return value; }
    double echoDouble(double value) { return value; }
    std::string describeObject(const std::shared_ptr<BXObject>& object)
    {
        // Names the class from the object's own record, so a subclass passed in is named as
        // itself; null gives "nil".
        return object ? object->objectClass().name() : std::string("nil");
    }

    // Public so a test can set or read them directly from C++ before or after a script call.
    bool loggedIn = false;
    bool completed = false;
    int64_t lastScore = 0;
    std::string lastLeaderboard;
    uint64_t lastContext = 0;

    static const BXClass& classRecord()
    {
        // The superclass is TestHandlerBase's record, so baseName is reachable on a TestHandler
        // too. Instance methods and class methods are listed apart; isLoggedIn is declared
        // read-only with type c, and name is declared with C for copy.
        static const BXClass record("TestHandler", &TestHandlerBase::classRecord(), BXAlloc<TestHandler>, {
            BXInstanceMethod<&TestHandler::initWithName>("initWithName:"),
            BXInstanceMethod<&TestHandler::initFailing>("initFailing:"),
            BXInstanceMethod<&TestHandler::reportScore>("reportScore:toLeaderboardID:"),
            BXInstanceMethod<&TestHandler::reportScoreWithContext>("reportScore:toLeaderboardID:withContext:"),
            BXInstanceMethod<&TestHandler::submitScore>("submitScore:"),
            BXInstanceMethod<&TestHandler::makeScore>("makeScore:"),
            BXInstanceMethod<&TestHandler::isLoggedIn>("isLoggedIn"),
            BXInstanceMethod<&TestHandler::isCompleted>("isCompleted"),
            BXInstanceMethod<&TestHandler::name>("name"),
            BXInstanceMethod<&TestHandler::setName>("setName:"),
            BXInstanceMethod<&TestHandler::_secret>("_secret"),
            BXInstanceMethod<&TestHandler::set_secret>("set_secret:"),
            BXInstanceMethod<&TestHandler::fail>("fail"),
            BXInstanceMethod<&TestHandler::throwPlainly>("throwPlainly"),
            BXInstanceMethod<&TestHandler::echoInt>("echoInt:"),
            BXInstanceMethod<&TestHandler::echoChar>("echoChar:"),
            BXInstanceMethod<&TestHandler::echoDouble>("echoDouble:"),
            BXInstanceMethod<&TestHandler::describeObject>("describeObject:"),
            BXClassMethod<&TestHandler::instance>("instance"),
            BXClassMethod<&TestHandler::StatusUpdated>("StatusUpdated"),
            BXClassMethod<&TestHandler::setVerbosity>("setVerbosity:"),
            BXClassMethod<&TestHandler::noteSomething>("noteSomething"),
            BXDeclaredProperty("isLoggedIn", "Tc,R,N"),
            BXDeclaredProperty("completed", "Tc,R,N,GisCompleted"),
            BXDeclaredProperty("name", "T@\"NSString\",C,N"),
            BXDeclaredProperty("_secret", "Ti,N"),
        });
        return record;
    }
    const BXClass& objectClass() const override { return classRecord(); }

private:
    std::string name_;
};

// Overloads that only the choice by arity and argument type tells apart.
// Members record their selector; C++ bool carries "c", void* carries "^v".
class TestOverloads : public BXObject {
public:

    // Members come in groups sharing a name prefix (flag, text, ptr, arity, tie, both) that differ
    // only in parameter count or type.
    void flagNumber(double) { bridgeTestCalls().push_back("flagNumber:"); }
    void flagBool(bool) { bridgeTestCalls().push_back("flagBool:"); }
    void textString(const std::string&) { bridgeTestCalls().push_back("textString:"); }
    void textNumber(int) { bridgeTestCalls().push_back("textNumber:"); }
    void ptrPointer(void*) { bridgeTestCalls().push_back("ptrPointer:"); }
    void ptrObject(const std::shared_ptr<BXObject>&) { bridgeTestCalls().push_back("ptrObject:"); }
    void arity() { bridgeTestCalls().push_back("arity"); }
    void arity1(int) { bridgeTestCalls().push_back("arity:"); }
    void arity2(int, int) { bridgeTestCalls().push_back("arity:and:"); }
    // tieA and tieB take one number each, int against double, while tieC takes three arguments.
    void tieA(int) { bridgeTestCalls().push_back("tieA:"); }
    void tieB(double) { bridgeTestCalls().push_back("tieB:"); }
    void tieC(int, const std::string&, const std::string&) { bridgeTestCalls().push_back("tieC:and:or:"); }
    // The only member of its shape, two strings.
    void single(const std::string&, const std::string&) { bridgeTestCalls().push_back("single:with:"); }
    // bothA and bothB have identical signatures, so nothing in their types separates them.
    void bothA(const std::string&) { bridgeTestCalls().push_back("bothA:"); }
    void bothB(const std::string&) { bridgeTestCalls().push_back("bothB:"); }
    // setLevel: and level form a setter and getter pair with no declared property; level always
    // returns 3.
    void setLevel(int) { bridgeTestCalls().push_back("setLevel:"); }
    int level() const { return 3; }

    static const BXClass& classRecord()
    {
        static const BXClass record("TestOverloads", &BXObject::classRecord(), BXAlloc<TestOverloads>, {
            BXInstanceMethod<&TestOverloads::flagNumber>("flagNumber:"),
            BXInstanceMethod<&TestOverloads::flagBool>("flagBool:"),
            BXInstanceMethod<&TestOverloads::textString>("textString:"),
            BXInstanceMethod<&TestOverloads::textNumber>("textNumber:"),
            BXInstanceMethod<&TestOverloads::ptrPointer>("ptrPointer:"),
            BXInstanceMethod<&TestOverloads::ptrObject>("ptrObject:"),
            BXInstanceMethod<&TestOverloads::arity>("arity"),
            BXInstanceMethod<&TestOverloads::arity1>("arity:"),
            BXInstanceMethod<&TestOverloads::arity2>("arity:and:"),
            BXInstanceMethod<&TestOverloads::tieA>("tieA:"),
            BXInstanceMethod<&TestOverloads::tieB>("tieB:"),
            BXInstanceMethod<&TestOverloads::tieC>("tieC:and:or:"),
            BXInstanceMethod<&TestOverloads::single>("single:with:"),
            BXInstanceMethod<&TestOverloads::bothA>("bothA:"),
            BXInstanceMethod<&TestOverloads::bothB>("bothB:"),
            BXInstanceMethod<&TestOverloads::setLevel>("setLevel:"),
            BXInstanceMethod<&TestOverloads::level>("level"),
        });
        return record;
    }
    const BXClass& objectClass() const override { return classRecord(); }
};

// Two initializers of one object parameter each: construction with one
// argument is ambiguous in every pass.
class TestAmbiguous : public BXObject {
public:
    // Both initializers take one object and return the receiver; shared_from_this needs the object
    // to be owned by a shared_ptr.
    std::shared_ptr<BXObject> initWithA(const std::shared_ptr<BXObject>&) { return shared_from_this(); }
    std::shared_ptr<BXObject> initWithB(const std::shared_ptr<BXObject>&) { return shared_from_this(); }

    static const BXClass& classRecord()
    {
        static const BXClass record("TestAmbiguous", &BXObject::classRecord(), BXAlloc<TestAmbiguous>, {
            BXInstanceMethod<&TestAmbiguous::initWithA>("initWithA:"),
            BXInstanceMethod<&TestAmbiguous::initWithB>("initWithB:"),
        });
        return record;
    }
    const BXClass& objectClass() const override { return classRecord(); }
};

// An initializer that gives nothing.
class TestNothing : public BXObject {
public:
    std::shared_ptr<BXObject> initWithFlag(bool)
    {
        bridgeTestCalls().push_back("initWithFlag:");
        // The call is recorded before null is returned, so a test can see the initializer ran even
        // though construction yields no object.
        return nullptr;
    }

    static const BXClass& classRecord()
    {
        static const BXClass record("TestNothing", &BXObject::classRecord(), BXAlloc<TestNothing>, {
            BXInstanceMethod<&TestNothing::initWithFlag>("initWithFlag:"),
        });
        return record;
    }
    const BXClass& objectClass() const override { return classRecord(); }
};
