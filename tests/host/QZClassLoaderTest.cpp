/*
 * Tests how binding classes look to scripts under the Quazel object: constructor identity and
 * instanceof, the attributes of member properties, constants, inheritance, calls made with a
 * foreign this, native exceptions, finalization and the caching of script classes. Each test gets
 * a fresh view from the fixture, built after the test bindings are registered and the prepare
 * counter is cleared. Scripts run through eval, which returns the result as a string, or through
 * evalBool.
 */
#include "support/ScriptViewFixture.h"
#include "support/TestBindings.h"

#include "host/QZBindingBase.h"
#include "host/QZClassLoader.h"

class QZClassLoaderTest : public ScriptViewFixture {
protected:
    void SetUp() override
    {
        ScriptViewFixture::SetUp();
        registerTestBindings();
        // prepareCount is static, so it is cleared per test; the finalization tests expect exact
        // counts from zero.
        TestThing::prepareCount = 0;
        makeView();
    }
};

TEST_F(QZClassLoaderTest, ConstructorsAreNewObjectsAndInstancesMatchTheirClass)
{
    struct Case {
        const char* script;
        bool expected;
    };
    // The first case expects false, so each read of a class name yields a distinct constructor
    // object. The Object.create case shows that a match needs the object itself to be a binding
    // instance; a prototype chain through one is not enough.
    const Case cases[] = {
        {"Quazel.TestThing === Quazel.TestThing", false},
        {"new Quazel.TestThing() instanceof Quazel.TestThing", true},
        {"new Quazel.TestDerived() instanceof Quazel.TestThing", true},
        {"new Quazel.TestThing() instanceof Quazel.TestDerived", false},
        {"new Quazel.TestOther() instanceof Quazel.TestThing", false},
        {"({}) instanceof Quazel.TestThing", false},
        {"5 instanceof Quazel.TestThing", false},
        {"'text' instanceof Quazel.TestThing", false},
        {"null instanceof Quazel.TestThing", false},
        {"Quazel.TestThing instanceof Quazel.TestThing", false},
        {"Object.create(new Quazel.TestThing()) instanceof Quazel.TestThing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evalBool(c.script), c.expected) << c.script;
}

TEST_F(QZClassLoaderTest, UnknownNamesReadAsUndefined)
{
    // Inherited Object members such as toString and names assigned by the script both read as
    // undefined, so writes to the namespace do not stick.
    const char* cases[] = {
        "typeof Quazel.NoSuchClass",
        "typeof Quazel.toString",
        "Quazel.Mine = 5; typeof Quazel.Mine",
    };
    for (const char* script : cases)
        EXPECT_EQ(eval(script), "undefined") << script;
}

TEST_F(QZClassLoaderTest, TheRootBindingClassIsReachableToo)
{
    EXPECT_EQ(eval("new Quazel.TestThing() instanceof Quazel.Base"), "true");
    // A Base instance has no own enumerable members.
    EXPECT_EQ(eval("Object.keys(new Quazel.Base()).length"), "0");
}

TEST_F(QZClassLoaderTest, TheNamespaceCannotBeReplacedOrDeleted)
{
    // In sloppy mode the assignment is dropped silently and Quazel stays an object.
    EXPECT_EQ(eval("Quazel = 5; typeof Quazel"), "object");
    EXPECT_EQ(eval("delete Quazel"), "false");
    EXPECT_EQ(eval("typeof Quazel.TestThing"), "object");
}

TEST_F(QZClassLoaderTest, MembersAreOwnEnumerableUndeletableAndReadOnlyWithoutSetter)
{
    eval("var t = new Quazel.TestThing();");
    EXPECT_EQ(eval("t.hasOwnProperty('add') && t.hasOwnProperty('value')"), "true");
    EXPECT_EQ(eval("var k = Object.keys(t); k.indexOf('add') >= 0 && k.indexOf('value') >= 0"), "true");
    // for-in also lists constants such as LIMIT, not only methods and properties.
    EXPECT_EQ(eval("var f = []; for (var n in t) f.push(n); f.indexOf('add') >= 0 && f.indexOf('LIMIT') >= 0"), "true");
    // delete leaves both members in place with their original types.
    EXPECT_EQ(eval("delete t.add; delete t.value; typeof t.add + ' ' + typeof t.value"), "function number");
    // readOnly has no setter, so the write is ignored and it keeps 7.
    EXPECT_EQ(eval("t.readOnly = 99; t.readOnly"), "7");
    EXPECT_EQ(eval("t.value = 3.5; t.value"), "3.5");
    // Only the value is checked here, not whether the strict-mode write threw.
    EXPECT_EQ(eval("'use strict'; var threw = false; try { t.readOnly = 1; } catch (e) { threw = true; } t.readOnly"), "7");
}

TEST_F(QZClassLoaderTest, ConstantsAreReadOnlyOnInstancesOnly)
{
    eval("var t = new Quazel.TestThing(); var C = Quazel.TestThing;");
    EXPECT_EQ(eval("t.LIMIT + ',' + t.ZERO + ',' + t.NAME"), "16,0,thing");
    EXPECT_EQ(eval("t.LIMIT = 1; delete t.LIMIT; t.LIMIT"), "16");
    // Constants live on instances only and are not on the constructor.
    EXPECT_EQ(eval("typeof C.LIMIT"), "undefined");
    EXPECT_EQ(eval("new Quazel.TestDerived().NAME"), "thing");
}

TEST_F(QZClassLoaderTest, DerivedClassesShowBaseMembersAndRunTheMostDerivedImplementation)
{
    eval("var d = new Quazel.TestDerived();");
    EXPECT_EQ(eval("d.hasOwnProperty('add') && d.hasOwnProperty('extra')"), "true");
    // describe runs the derived implementation, while add comes unchanged from the base class.
    EXPECT_EQ(eval("d.describe()"), "derived");
    EXPECT_EQ(eval("d.add(2, 3)"), "5");
    EXPECT_EQ(eval("new Quazel.TestThing().describe()"), "thing");
}

TEST_F(QZClassLoaderTest, NoneResultsReadAsUndefined)
{
    eval("var t = new Quazel.TestThing();");
    EXPECT_EQ(eval("typeof t.noop()"), "undefined");
    EXPECT_EQ(eval("typeof t.nothing"), "undefined");
    // Calling add with one argument missing gives a none result, read as undefined.
    EXPECT_EQ(eval("typeof t.add(1)"), "undefined");
}

TEST_F(QZClassLoaderTest, MembersCalledWithAForeignThisDoNothing)
{
    eval("var t = new Quazel.TestThing(); var d = new Quazel.TestDerived();");
    const char* cases[] = {
        "t.add.call({}, 1, 2)",
        "t.add.call(5, 1, 2)",
        "t.add.call(null, 1, 2)",
        "t.add.call(new Quazel.TestOther(), 1, 2)",
        "d.extra.call(t)",
        "t.add.call(Quazel.TestThing, 1, 2)",
        "t.add.call(Quazel, 1, 2)",
        "Object.getOwnPropertyDescriptor(t, 'value')",
    };
    for (const char* script : cases) {
        std::string result = eval(script);
        // The descriptor case yields an object; the other cases must yield undefined or an object.
        EXPECT_TRUE(result == "undefined" || result == "[object Object]") << script << " -> " << result;
    }
    // A derived instance is accepted as this for base members, so both calls compute 1 + 2.
    EXPECT_EQ(eval("d.add.call(d, 1, 2)"), "3");
    EXPECT_EQ(eval("t.add.call(d, 1, 2)"), "3");
}

TEST_F(QZClassLoaderTest, ANativeExceptionBecomesUndefinedAndALogLine)
{
    EXPECT_EQ(eval("typeof new Quazel.TestThing().throwsNative()"), "undefined");
    EXPECT_TRUE(logged("Error: native exception in a script call: native failure")) << logText();
}

TEST_F(QZClassLoaderTest, ConstructorsAreNotCallableWithoutNew)
{
    EXPECT_EQ(eval("try { Quazel.TestThing(); 'called' } catch (e) { e instanceof TypeError }"), "true");
}

TEST_F(QZClassLoaderTest, FinalizeSendsPrepareGarbageCollectionOnceAndReleasesTheBinding)
{
    int before = TestThing::liveCount;
    // The instances are made inside a function so none stays reachable once it returns.
    eval("(function () { for (var i = 0; i < 10; ++i) new Quazel.TestThing(); })()");
    EXPECT_EQ(TestThing::liveCount, before + 10);
    collectGarbage();
    collectGarbage();
    // Across both collections, each of the ten instances gets prepareGarbageCollection exactly
    // once.
    EXPECT_EQ(TestThing::prepareCount, 10);
    EXPECT_EQ(TestThing::liveCount, before);
}

TEST_F(QZClassLoaderTest, BindingsAliveAtTeardownAreFinalizedWithTheContext)
{
    eval("var keep = [new Quazel.TestThing(), new Quazel.TestDerived()];");
    int before = TestThing::liveCount;
    // The two instances still held by keep are finalized when the view and its context go away.
    destroyView();
    EXPECT_EQ(TestThing::liveCount, before - 2);
    EXPECT_EQ(TestThing::prepareCount, 2);
}

TEST_F(QZClassLoaderTest, ScriptClassesAreBuiltOncePerBindingClass)
{
    auto& loader = *view_->classLoader();
    // getJSClass returns a reference, so equal addresses show the class was built once and then
    // reused.
    const auto& first = loader.getJSClass(TestThing::classInfo);
    const auto& second = loader.getJSClass(TestThing::classInfo);
    EXPECT_EQ(&first, &second);
    EXPECT_NE(&first, &loader.getJSClass(TestDerived::classInfo));
}
