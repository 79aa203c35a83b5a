// Icons must draw with only the fonts the set-up installs: none may be a
// text glyph (a symbol a font lacks draws as a box), and each named icon is
// an inline SVG whose shape has a visible extent in a visible fill.
import assert from 'node:assert/strict';

export async function assertIconsDraw(page, where, selectors) {
  const found = await page.evaluate(`(() => {
    const glyphs = [];
    for (const element of document.querySelectorAll('[aria-hidden="true"], [class*="icon"], [class*="mark"]')) {
      if (element.closest('svg')) continue;
      const own = [...element.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join('');
      const isIcon = /icon|mark/.test(element.className) || !element.querySelector('*');
      if (/[^\\x00-\\x7F]/.test(own) || (isIcon && own.trim() !== '')) glyphs.push(element.outerHTML.slice(0, 120));
    }
    const drawn = {};
    for (const selector of ${JSON.stringify(selectors)}) {
      const holder = document.querySelector(selector);
      const svg = holder?.querySelector('svg.icon');
      const box = svg?.getBoundingClientRect();
      const shape = svg ? [...svg.querySelectorAll('path')].map((p) => p.getBBox()) : [];
      const fill = svg ? getComputedStyle(svg).fill : '';
      drawn[selector] = !!holder && !!svg && box.width >= 8 && box.height >= 8 &&
        shape.some((b) => b.width >= 2 && b.height >= 2 && b.width * b.height >= 16) && !/none|rgba\\(.*, 0\\)$/.test(fill);
    }
    return { glyphs, drawn };
  })()`);
  assert.deepEqual(found.glyphs, [], `${where}: icons drawn as text glyphs`);
  for (const selector of selectors) assert.ok(found.drawn[selector], `${where}: ${selector} is not a drawn SVG icon`);
}
