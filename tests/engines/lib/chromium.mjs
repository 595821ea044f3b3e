// Finds Debian's Chromium (or the one a setting names) and starts it headless for the pages.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

/// The browser to run: $CHROMIUM when set, else the first chromium or chromium-browser on
/// PATH; null when there is none.
export function findChromium() {
  const named = process.env.CHROMIUM;
  if (named) return fs.existsSync(named) ? named : null;
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir || '.', name);
      try {
        fs.accessSync(file, fs.constants.X_OK);
        return file;
      } catch {}
    }
  }
  return null;
}

/// Starts `executable` headless with a fresh profile, which is removed when the process
/// ends; resolves to {context, close()}. Chromium's sandbox cannot run as root, so only then
/// is it turned off.
export async function launchChromium(chromium, executable) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrolin-engines-'));
  process.on('exit', () => fs.rmSync(profile, { recursive: true, force: true }));
  const root = process.getuid?.() === 0;
  // Without the background-networking flags Chromium keeps trying to reach its services.
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (root) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: executable,
    headless: true,
    chromiumSandbox: !root, // else Playwright adds --no-sandbox for every user
    args,
    viewport: { width: 800, height: 600 },
    deviceScaleFactor: 1,
  });
  return { context, close: () => context.close() };
}
