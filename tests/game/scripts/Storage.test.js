// Typed values over local storage, where every value is text.
var storage = new K4.Storage();

test('IsASingleton', function (t) {
    t.eq(new K4.Storage() === storage, true);
    t.eq(K4.Storage() === storage, true);
});

test('ConversionTable', function (t) {
    var rows = [
        // stored text (null: missing), getter, result
        ['true', 'boolForKey', true],
        ['false', 'boolForKey', false],
        ['TRUE', 'boolForKey', false],
        ['1', 'boolForKey', false],
        [null, 'boolForKey', null],
        ['12', 'intForKey', 12],
        ['12.9', 'intForKey', 12],
        ['-3', 'intForKey', -3],
        [null, 'intForKey', null],
        ['2.5', 'floatForKey', 2.5],
        ['1e3', 'floatForKey', 1000],
        [null, 'floatForKey', null],
        ['text', 'stringForKey', 'text'],
        ['', 'stringForKey', ''],
        [null, 'stringForKey', null],
        ['{"a":[1,2]}', 'objectForKey', { a: [1, 2] }],
        ['7', 'objectForKey', 7],
        [null, 'objectForKey', null]
    ];
    rows.forEach(function (row, index) {
        var key = 'k' + index;
        storage.removeKey(key);
        if (row[0] !== null)
            localStorage.setItem(key, row[0]);
        t.eq(storage[row[1]](key), row[2], row[1] + ' of ' + JSON.stringify(row[0]));
    });
});

test('SettersStoreText', function (t) {
    storage.setBoolForKey('b', false);
    storage.setIntForKey('i', 42);
    storage.setFloatForKey('f', 0.5);
    storage.setStringForKey('s', 'hello');
    storage.setObjectForKey('o', { list: [1, 'two'] });
    t.eq(['b', 'i', 'f', 's', 'o'].map(function (key) { return localStorage.getItem(key); }),
        ['false', '42', '0.5', 'hello', '{"list":[1,"two"]}']);
    t.eq([storage.boolForKey('b'), storage.intForKey('i'), storage.floatForKey('f'), storage.objectForKey('o').list[1]],
        [false, 42, 0.5, 'two'], 'read back');
});

test('KeysLengthRemoveAndClear', function (t) {
    storage.clear();
    storage.setStringForKey('only', 'x');
    t.eq([storage.length, storage.key(0)], [1, 'only']);
    storage.removeKey('only');
    t.eq([storage.length, storage.stringForKey('only')], [0, null]);
    storage.setStringForKey('a', '1');
    storage.setStringForKey('b', '2');
    storage.clear();
    t.eq(storage.length, 0, 'cleared');
});

test('UnparsableObjectWarnsAndGivesUndefined', function (t) {
    localStorage.setItem('bad', '{not json');
    t.clearLog();
    t.eq(storage.objectForKey('bad'), undefined);
    var lines = t.logLines();
    t.eq(lines[0], 'K4.Storage WARNING: The key bad does not contain a valid JSON object in function objectForKey.');
    t.eq(lines.length, 2, 'the warning and then the error');
});

test('UnstringifiableObjectIsNotStored', function (t) {
    var cyclic = {};
    cyclic.self = cyclic;
    storage.setStringForKey('c', 'before');
    t.clearLog();
    storage.setObjectForKey('c', cyclic);
    t.eq(localStorage.getItem('c'), 'before', 'unchanged');
    t.eq(t.logLines()[0], 'K4.Storage WARNING: The value for the key c does not contain an object that can be '
        + 'stringified, no saving to the storage.');
    storage.setObjectForKey('c', undefined);
    storage.setObjectForKey('c', function () {});
    t.eq(localStorage.getItem('c'), 'before', 'values without JSON text are not stored either');
});

// Counts and scores: only a whole number from 0 to 2^53 - 1 in digits reads
// as itself; anything else reads as the fallback (null: as missing), with a
// warning naming the key and showing at most the start of a long text.
test('WholeNumbersReadOnlyWhenInRange', function (t) {
    var nines = new Array(5 * 1024 * 1024 + 1).join('9');
    var rows = [
        // stored text (null: missing), fallback, result, warned
        ['12', 0, 12, false],
        ['0', 5, 0, false],
        [' 7 ', 0, 7, false],
        ['9007199254740991', 0, 9007199254740991, false],
        [null, 0, null, false],
        ['NaN', 0, 0, true],
        ['Infinity', 0, 0, true],
        [nines, 0, 0, true],
        ['9007199254740992', 3, 3, true],
        ['-7', 0, 0, true],
        ['-0', 0, 0, true],
        ['3.5', 0, 0, true],
        ['1e3', 0, 0, true],
        ['12abc', 0, 0, true],
        ['', 0, 0, true],
        ['true', null, null, true]
    ];
    rows.forEach(function (row, index) {
        var key = 'n' + index;
        storage.removeKey(key);
        if (row[0] !== null)
            localStorage.setItem(key, row[0]);
        t.clearLog();
        var what = 'the text ' + (row[0] === null ? 'missing' : JSON.stringify(row[0].substring(0, 20)));
        t.eq(storage.wholeNumberForKey(key, row[1]), row[2], what);
        var lines = t.logLines();
        t.eq(lines.length, row[3] ? 1 : 0, what + ' warned');
        if (row[3]) {
            t.ok(lines[0].indexOf('K4.Storage WARNING: The key ' + key + ' holds "') === 0, what + ' names the key');
            t.ok(lines[0].length < 200, what + ' shows only the start of the text');
        }
    });
});
