// The page around the demo: loading, the sound's start on the first key or
// click, and the demo's end (Escape, or a reason of its own on its standard
// error), after which the page offers to start it again.
'use strict';
(function () {
  const $ = id => document.getElementById(id);
  const canvas = $('canvas'), stage = $('stage');

  function showMessage(text, state) {
    const box = $('message');
    box.textContent = text;
    // Where the browser lacks what the demo needs, starting again would not help.
    if (state !== 'unsupported') {
      const again = document.createElement('button');
      again.type = 'button';
      again.id = 'start-again';
      again.textContent = 'Start again';
      again.onclick = () => location.reload();
      box.appendChild(document.createElement('br'));
      box.appendChild(again);
    }
    box.hidden = false;
    $('loading').hidden = true;
    $('sound-note').hidden = true;
    document.body.dataset.state = state;
  }

  $('fullscreen').onclick = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  };

  // The engine draws with the fixed-function GL that emscripten emulates on
  // WebGL 2, and the demo cannot run without its sound output (as on the
  // desktop, where it ends when no sound device opens).
  if (!document.createElement('canvas').getContext('webgl2')) {
    showMessage('This browser cannot draw the demo: it has no WebGL 2. ' +
                'Try a current Firefox, Chrome, Edge or Safari, with hardware acceleration on.', 'unsupported');
    return;
  }
  if (!(window.AudioContext || window.webkitAudioContext)) {
    showMessage('This browser cannot play the demo\'s sound: it has no Web Audio. ' +
                'Try a current Firefox, Chrome, Edge or Safari.', 'unsupported');
    return;
  }

  // Browsers keep a page's sound off until the visitor does something: the
  // program starts it at the first key or click (Module.showreelAudio);
  // until then a line under the demo says so.
  function noteSound() {
    const audio = window.Module && Module.showreelAudio;
    const waiting = audio && audio.context && audio.context.state !== 'running';
    $('sound-note').hidden = !waiting || document.body.dataset.state !== 'running';
    if (audio && audio.context && !audio.context.onstatechange) audio.context.onstatechange = noteSound;
  }
  // The demo's keys are not the page's: Space does not scroll it.
  addEventListener('keydown', e => {
    if (e.code === 'Space' || e.code === 'F4') e.preventDefault();
  }, {capture: true});

  // The demo's own reasons come on its standard error ("showreel: ...").
  let lastReason = '';
  function failed(what) {
    showMessage('The demo could not be loaded: ' + what + '. Reload the page to try again.', 'failed');
  }
  window.Module = {
    canvas: canvas,
    print: text => console.log(text),
    printErr: text => {
      console.error(text);
      if (/^showreel: /.test(text)) lastReason = text.replace(/^showreel: /, '');
    },
    setStatus: text => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) $('progress').value = Number(m[1]) / Number(m[2]);
      if (text) $('loading-text').textContent = text.replace(/\s*\(.*\)$/, '…');
    },
    preRun: [() => FS.chdir('/showreel')],
    onRuntimeInitialized: () => {
      $('loading').hidden = true;
      document.body.dataset.state = 'running';
      canvas.focus();
      setTimeout(noteSound, 0);
    },
    onExit: code => {
      if (code === 0) showMessage('The demo has ended.', 'ended');
      else showMessage('The demo stopped' + (lastReason ? ': ' + lastReason : ' (exit code ' + code + ')') + '.', 'stopped');
    },
    onAbort: what => failed(String(what)),
  };
  addEventListener('error', event => {
    if (document.body.dataset.state === undefined && $('message').hidden) failed(event.message || 'a script failed');
  });
  const script = document.createElement('script');
  script.src = 'showreel.js';
  script.onerror = () => failed('showreel.js did not arrive');
  document.body.appendChild(script);
})();
