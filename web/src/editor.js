// The scenario editor: CodeMirror with line numbers, TOML colouring, undo, and the run's
// errors and warnings (and the check's findings) marked at their lines.
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine,
         highlightActiveLineGutter, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { StreamLanguage, syntaxHighlighting, defaultHighlightStyle,
         bracketMatching } from '@codemirror/language';
import { toml } from '@codemirror/legacy-modes/mode/toml';
import { lintGutter, setDiagnostics, forEachDiagnostic } from '@codemirror/lint';

// onChange(update) after each change of the text, with CodeMirror's update (its changes
// say what moved where).
export function createEditor(parent, text, onChange) {
  return new EditorView({
    parent,
    state: EditorState.create({
      doc: text,
      extensions: [
        lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), drawSelection(),
        history(), bracketMatching(),
        keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
        StreamLanguage.define(toml), syntaxHighlighting(defaultHighlightStyle),
        lintGutter(),
        // A name for assistive technology, the way out of the editor told (Tab indents in
        // it; Escape, then Tab, moves on), and a focusable content for its scroller.
        EditorView.contentAttributes.of({ 'aria-label': 'Scenario (TOML)',
                                          'aria-describedby': 'editor-help', tabindex: '0' }),
        EditorView.updateListener.of((update) => {
          if (update.docChanged) onChange(update);
        }),
      ],
    }),
  });
}

export function replaceText(view, text) {
  view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
}

// The offset of a line and column (both from 1) in the text, kept inside the text.
export function offsetOf(doc, line, column) {
  const at = doc.line(Math.min(Math.max(line, 1), doc.lines));
  return Math.min(at.from + Math.max(column - 1, 0), at.to);
}

// Marks each problem {severity, at, message} at its place, from its offset to the end of
// its line (severity error, warning or note); a problem without a place (at null) is not
// marked in the text.
export function showProblems(view, problems) {
  const { doc } = view.state;
  const diagnostics = problems.filter((problem) => problem.at !== null).map((problem) => {
    const from = Math.min(problem.at, doc.length);
    const to = Math.max(from, doc.lineAt(from).to);
    // The check's notes are what the editor calls information.
    const severity = problem.severity === 'note' ? 'info' : problem.severity;
    return { from, to, severity, message: problem.message, source: problem.source };
  });
  view.dispatch(setDiagnostics(view.state, diagnostics));
}

// The problems as marked now, with the line each stands at: for the tests.
export function markedProblems(view) {
  const found = [];
  forEachDiagnostic(view.state, (diagnostic, from) => {
    found.push({ line: view.state.doc.lineAt(from).number, severity: diagnostic.severity,
                 message: diagnostic.message });
  });
  return found;
}
