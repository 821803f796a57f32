// The chart's SVG comes from our own code, but holds texts of the scenario (its title,
// signal names), and the scenario may come from a link. So the picture is parsed into an
// inert template (nothing in it runs or loads), and only the elements and attributes a
// chart uses are kept before it joins the page: no script, no event handler, no link, no
// foreign content can reach the page through it. (The HTML parser reads a chart three
// times as fast as the XML one.)
const ELEMENTS = new Set(['svg', 'style', 'rect', 'line', 'polyline', 'path', 'text', 'tspan',
                          'title', 'g', 'circle']);
const ATTRIBUTES = new Set([
  'xmlns', 'width', 'height', 'viewBox', 'font-family', 'font-size', 'font-weight', 'class',
  'x', 'y', 'x1', 'x2', 'y1', 'y2', 'cx', 'cy', 'r', 'rx', 'd', 'points', 'fill', 'stroke',
  'stroke-width', 'stroke-dasharray', 'stroke-linejoin', 'text-anchor', 'transform', 'opacity',
  'style',  // the envelope chart colours its findings' texts; the page's policy loads nothing
]);
const SVG_NAMESPACE = 'http://www.w3.org/2000/svg';

function clean(element) {
  for (const child of [...element.children]) {
    if (child.namespaceURI !== SVG_NAMESPACE || !ELEMENTS.has(child.localName)) {
      child.remove();
    } else {
      clean(child);
    }
  }
  for (const attribute of [...element.attributes]) {
    if (!ATTRIBUTES.has(attribute.name)) element.removeAttribute(attribute.name);
  }
}

// The picture as an element of this document, or null when the text is no SVG picture.
export function importSvg(text) {
  const template = document.createElement('template');
  template.innerHTML = text;
  const elements = [...template.content.children];
  const root = elements[0];
  if (elements.length !== 1 || root.namespaceURI !== SVG_NAMESPACE || root.localName !== 'svg') {
    return null;
  }
  clean(root);
  return document.adoptNode(root);
}
