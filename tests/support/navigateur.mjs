// Headless Chromium from Debian's package, driven by playwright-core.
import { chromium } from 'playwright-core';

export async function lancerNavigateur() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Collects what the page reports as policy violations and console errors.
export function surveiller(page) {
  const journal = { erreurs: [], violations: [] };
  page.on('console', (m) => { if (m.type() === 'error') journal.erreurs.push(m.text()); });
  page.on('pageerror', (e) => journal.erreurs.push(String(e)));
  return journal;
}
