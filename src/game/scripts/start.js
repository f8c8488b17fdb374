// tiku: start
// Under the host the bootstrap has made window.quazel, so the game starts
// at once.
if (window.quazel || document.readyState === 'complete')
    init();
else
    document.body.onload = init;
