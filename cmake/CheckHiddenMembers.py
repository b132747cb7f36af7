#!/usr/bin/env python3
"""Refuses a data member named like a virtual function of a class it derives from.

A reader's record that keeps `std::optional<Date> captureDate;` beside an interface whose virtual
`captureDate()` answers "nothing" by default compiles, and every caller that asks the interface gets
the default: the value is lost without a warning from either compiler. This check reads the sources
of one target and fails when a class declares a data member (static or not) whose name is that of a
virtual function of one of its bases.

Run by quor_member_hiding_check at build time:
    CheckHiddenMembers.py NAME LIST STAMP
LIST holds one file a line, each led by its role:
    interface <file>  a header of the model's interfaces: its classes and their virtuals are known
    context <file>    a file of a lower layer: its classes are known (so a base between a checked class
                      and an interface is followed), never checked
    checked <file>    a file of the target: its classes are known and checked
STAMP is written when nothing is refused.

What it reads is C++ as the project writes it: comments, string and character literals and
preprocessor lines are dropped first; classes are found wherever they are defined (headers, source
files, inside other classes or functions); each member of a class body is one declaration, ended by a
semicolon or by a function body. Member functions, constructors, using-declarations and aliases,
typedefs, friends, nested types and enumerations are not data members. Bases are followed by their
last name component (templates' arguments dropped), looked up first in the same file, then among all
known classes. A base that is a template parameter, or a class the check does not read, is not
followed.
"""

import os
import re
import sys

TOKEN = re.compile(
    r"""
    (?P<newline>\n)
  | (?P<space>[ \t\r\f\v]+|\\\n)
  | (?P<linecomment>//[^\n]*)
  | (?P<blockcomment>/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\ \t\n]{0,16})\(.*?\)(?P=delim)")
  | (?P<string>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<char>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])+')
  | (?P<number>\.?[0-9](?:[eEpP][+-]|[\w.'])*)
  | (?P<identifier>[A-Za-z_]\w*)
  | (?P<punct>::|->|\.\.\.|<=>|<<=|>>=|[<>=!+\-*/%&|^]=|&&|\|\||\+\+|--|<<|.)
    """,
    re.VERBOSE | re.DOTALL,
)
DIRECTIVE = re.compile(r"#(?:\\\n|/\*.*?\*/|[^\n])*", re.DOTALL)

ACCESS = {"public", "protected", "private"}
CLASS_KEYS = {"class", "struct", "union"}
# Keywords whose parenthesised operand belongs to a type or declaration, never a parameter list.
PAREN_KEYWORDS = {
    "decltype", "alignas", "alignof", "sizeof", "noexcept", "__attribute__", "__declspec", "explicit",
    "requires", "static_assert", "throw", "typeid",
}
NOT_NAMES = {
    "const", "volatile", "mutable", "static", "constexpr", "constinit", "inline", "thread_local", "extern",
    "virtual", "override", "final", "unsigned", "signed", "typename", "template", "operator", "auto",
    "register",
}


class Token:
    __slots__ = ("text", "kind", "line", "end")

    def __init__(self, text, kind, line):
        self.text = text
        self.kind = kind
        self.line = line
        self.end = None  # index of the matching closer, for ( [ {

    def __repr__(self):
        return self.text


# How far a token moves the nesting of template angle brackets.
ANGLE_STEPS = {"<": 1, ">": -1, ">>": -2}


def tokenize(text):
    tokens = []
    line = 1
    position = 0
    line_start = True
    length = len(text)
    while position < length:
        if line_start and text[position] == "#":
            match = DIRECTIVE.match(text, position)
            line += match.group(0).count("\n")
            position = match.end()
            continue
        match = TOKEN.match(text, position)
        kind = match.lastgroup
        value = match.group(0)
        position = match.end()
        if kind == "newline":
            line += 1
            line_start = True
            continue
        if kind in ("space", "linecomment", "blockcomment"):
            line += value.count("\n")
            if kind == "space" and value.startswith("\\"):
                line_start = False
            continue
        line_start = False
        if kind in ("raw", "string", "char"):
            tokens.append(Token('""', "literal", line))
            line += value.count("\n")
            continue
        tokens.append(Token(value, kind, line))
    # Match the brackets once, so that every later walk skips a group in one step.
    stack = []
    closers = {")": "(", "]": "[", "}": "{"}
    for index, token in enumerate(tokens):
        if token.text in "([{" and token.kind == "punct":
            stack.append(index)
        elif token.text in closers and token.kind == "punct":
            while stack and tokens[stack[-1]].text != closers[token.text]:
                stack.pop()  # an unbalanced opener (in a macro's text, say) closes here
            if stack:
                tokens[stack.pop()].end = index
    return tokens


def group_end(tokens, index):
    end = tokens[index].end
    return end if end is not None else len(tokens) - 1


def skip_angles(tokens, index, limit):
    """From a '<' to just past its matching '>' (nested, '>>' being two closers)."""
    depth = 0
    while index < limit:
        text = tokens[index].text
        if text in "([{" and tokens[index].kind == "punct":
            index = group_end(tokens, index) + 1
            continue
        if text in ANGLE_STEPS:
            depth += ANGLE_STEPS[text]
        elif text in (";", "{", "}"):
            return index
        index += 1
        if depth <= 0:
            return index
    return index


class ClassInfo:
    def __init__(self, name, path, line, bases, role):
        self.name = name
        self.path = path
        self.line = line
        self.bases = bases
        self.role = role
        self.virtuals = set()
        self.data_members = []  # (name, line)


def parse_base_clause(tokens, start, end):
    bases = []
    current = []
    index = start
    while index < end:
        token = tokens[index]
        if token.text == "<":
            index = skip_angles(tokens, index, end)
            continue
        if token.text in "([{" and token.kind == "punct":
            index = group_end(tokens, index) + 1
            continue
        if token.text == ",":
            bases.append(current)
            current = []
        elif token.kind == "identifier" and token.text not in ACCESS and token.text != "virtual":
            current.append(token.text)
        index += 1
    bases.append(current)
    return [names[-1] for names in bases if names]


def find_classes(tokens, path, role):
    """Every named class defined in the file: (ClassInfo, index of '{')."""
    found = []
    for index, token in enumerate(tokens):
        if token.kind != "identifier" or token.text not in CLASS_KEYS:
            continue
        previous = tokens[index - 1].text if index else ""
        if previous in ("enum", "friend"):
            continue
        cursor = index + 1
        limit = len(tokens)
        # attributes and alignment before the name
        while cursor < limit and (tokens[cursor].text == "[" or tokens[cursor].text == "alignas"):
            if tokens[cursor].text == "alignas":
                cursor += 1
            cursor = group_end(tokens, cursor) + 1
        # the name (qualified or not), after any export macro
        name = None
        while cursor < limit and tokens[cursor].kind == "identifier" and tokens[cursor].text != "final":
            name = tokens[cursor].text
            cursor += 1
            if cursor < limit and tokens[cursor].text == "::":
                cursor += 1
        if name is None:
            continue
        if cursor < limit and tokens[cursor].text == "<":
            cursor = skip_angles(tokens, cursor, limit)
        if cursor < limit and tokens[cursor].text == "final":
            cursor += 1
        if cursor >= limit:
            continue
        bases = []
        if tokens[cursor].text == ":":
            start = cursor + 1
            while cursor < limit and tokens[cursor].text not in ("{", ";"):
                if tokens[cursor].text in "([" and tokens[cursor].kind == "punct":
                    cursor = group_end(tokens, cursor)
                cursor += 1
            if cursor >= limit or tokens[cursor].text != "{":
                continue
            bases = parse_base_clause(tokens, start, cursor)
        if tokens[cursor].text != "{":
            continue
        found.append((ClassInfo(name, path, token.line, bases, role), cursor))
    return found


def strip_template_header(declaration):
    index = 0
    while index < len(declaration) and declaration[index].text == "template":
        index += 1
        if index < len(declaration) and declaration[index].text == "<":
            depth = 0
            while index < len(declaration):
                text = declaration[index].text
                depth += ANGLE_STEPS.get(text, 0)
                index += 1
                if depth <= 0:
                    break
    return declaration[index:]


def strip_attributes(declaration):
    result = []
    skip_next_group = False
    for item in declaration:
        if isinstance(item, Group):
            if skip_next_group or (item.opener == "[" and item.is_attribute):
                skip_next_group = False
                continue
            result.append(item)
            continue
        skip_next_group = False
        if item.text in ("alignas", "__attribute__", "__declspec"):
            skip_next_group = True
            continue
        result.append(item)
    return result


class Group:
    """A bracketed group of a declaration, kept as one item."""

    __slots__ = ("opener", "tokens", "line", "is_attribute")
    kind = "group"

    def __init__(self, opener, tokens, line):
        self.opener = opener
        self.tokens = tokens
        self.line = line
        self.is_attribute = opener == "[" and len(tokens) >= 2 and tokens[0].text == "["

    @property
    def text(self):
        return self.opener + "group"

    def __repr__(self):
        return self.opener + "…"


def join_operator_names(items):
    """'operator' and what follows it up to its parameter list as one name ("operator<", "operator()"),
    so that its punctuation is not read as template brackets."""
    result = []
    index = 0
    while index < len(items):
        item = items[index]
        if isinstance(item, Group) or item.text != "operator":
            result.append(item)
            index += 1
            continue
        text = "operator"
        index += 1
        while index < len(items):
            following = items[index]
            if isinstance(following, Group):
                next_is_parameters = (
                    index + 1 < len(items) and isinstance(items[index + 1], Group) and items[index + 1].opener == "("
                )
                if following.opener in "([" and not following.tokens and (following.opener == "[" or next_is_parameters):
                    text += following.opener + ("]" if following.opener == "[" else ")")
                    index += 1
                    continue
                break
            text += " " + following.text if following.kind == "identifier" else following.text
            index += 1
        result.append(Token(text, "identifier", item.line))
    return result


def as_declaration(declaration):
    return join_operator_names(strip_attributes(strip_template_header(declaration)))


def is_pointer_declarator(group):
    """(*name), (&name) or (Class::*name): the declarator of a pointer to a function or member."""
    inner = group.tokens
    if not inner:
        return False
    if inner[0].text in ("*", "&", "&&", "^"):
        return True
    position = 0
    while position + 1 < len(inner) and inner[position].kind == "identifier" and inner[position + 1].text == "::":
        position += 2
    return position > 0 and position < len(inner) and inner[position].text == "*"


def parameter_group(declaration):
    """The position of the function declarator's parameter list, or None for a data member."""
    depth = 0
    for position, item in enumerate(declaration):
        if isinstance(item, Group):
            if item.opener != "(" or depth != 0:
                continue
            before = declaration[position - 1] if position else None
            if before is None or isinstance(before, Group):
                return None
            if before.text in PAREN_KEYWORDS:
                continue
            if is_pointer_declarator(item):
                return None  # (*name)(…): a pointer to a function, a data member
            if before.kind == "identifier" or before.text in (">", ">>"):
                return position
            continue
        text = item.text
        if text in ANGLE_STEPS:
            depth = max(0, depth + ANGLE_STEPS[text])
        elif text == "=" and depth == 0:
            return None
    return None


def declarator_names(declaration):
    """The names a data-member declaration declares (one per declarator)."""
    names = []
    depth = 0
    in_initializer = False
    last_name = None
    stopped = False
    for item in declaration + [None]:
        if item is None or (not isinstance(item, Group) and item.text == "," and depth == 0):
            if last_name is not None:
                names.append(last_name)
            last_name = None
            in_initializer = False
            stopped = False
            continue
        if isinstance(item, Group):
            if in_initializer or stopped or depth != 0:
                continue
            if item.opener in "{[":
                stopped = True  # a brace initializer or an array bound follows the name
            elif is_pointer_declarator(item):
                inner = [t for t in item.tokens if t.kind == "identifier" and t.text not in NOT_NAMES]
                if inner:
                    last_name = (inner[-1].text, inner[-1].line)
                stopped = True  # (*name)(parameters): a pointer to a function
            continue
        if in_initializer or stopped:
            continue
        text = item.text
        if text in ANGLE_STEPS:
            depth = max(0, depth + ANGLE_STEPS[text])
        elif depth == 0 and text == "=":
            in_initializer = True
        elif depth == 0 and text == ":":
            stopped = True  # a bit-field's width
        elif depth == 0 and item.kind == "identifier" and text not in NOT_NAMES:
            last_name = (text, item.line)
    return names


def function_name(declaration, position):
    before = declaration[position - 1]
    if before.kind == "identifier":
        if position >= 2 and not isinstance(declaration[position - 2], Group) and declaration[position - 2].text == "~":
            return None  # a destructor
        if before.text.startswith("operator"):
            return None
        return before.text
    return None


def read_members(info, tokens, body):
    """Fills info.virtuals and info.data_members from the class body starting at tokens[body]."""
    end = group_end(tokens, body)
    declaration = []
    index = body + 1
    constructor_initializers = False

    def finish(items):
        classify(info, items)

    while index < end:
        token = tokens[index]
        text = token.text
        if token.kind == "punct" and text in "([":
            close = group_end(tokens, index)
            declaration.append(Group(text, tokens[index + 1 : close], token.line))
            index = close + 1
            continue
        if token.kind == "punct" and text == "{":
            close = group_end(tokens, index)
            items = strip_template_header(declaration)
            head = items[0].text if items else ""
            if head in CLASS_KEYS or head == "enum" or (head == "typedef" and len(items) > 1 and items[1].text in CLASS_KEYS):
                # a nested type: its own definition is read on its own; declarators may follow
                declaration = [Group("{", [], token.line)] if head != "typedef" else [Token("typedef", "identifier", token.line)]
                index = close + 1
                continue
            parameters = parameter_group(as_declaration(declaration))
            if parameters is not None:
                previous = declaration[-1] if declaration else None
                initializer_brace = (
                    constructor_initializers
                    and previous is not None
                    and not isinstance(previous, Group)
                    and (previous.kind == "identifier" or previous.text in (">", ">>", "..."))
                )
                if not initializer_brace:
                    finish(declaration)  # a function with its body
                    declaration = []
                    constructor_initializers = False
                    index = close + 1
                    continue
            declaration.append(Group("{", tokens[index + 1 : close], token.line))
            index = close + 1
            continue
        if text == ";":
            finish(declaration)
            declaration = []
            constructor_initializers = False
            index += 1
            continue
        if not declaration and text in ACCESS and index + 1 < end and tokens[index + 1].text == ":":
            index += 2
            continue
        if text == ":" and declaration and parameter_group(as_declaration(declaration)) is not None:
            constructor_initializers = True
        declaration.append(token)
        index += 1


def classify(info, declaration):
    items = as_declaration(declaration)
    if not items:
        return
    head = items[0]
    if isinstance(head, Group):
        if head.opener == "{" and len(items) > 1:  # struct {…} name;
            for name, line in declarator_names(items[1:]):
                info.data_members.append((name, line))
        return
    if head.text in ("using", "typedef", "friend", "static_assert", "namespace", "enum") or head.text in CLASS_KEYS:
        return
    parameters = parameter_group(items)
    if parameters is not None:
        name = function_name(items, parameters)
        if name is None:
            return
        words = {item.text for item in items if not isinstance(item, Group)}
        if "virtual" in words or "override" in words or "final" in words:
            info.virtuals.add(name)
        return
    for name, line in declarator_names(items):
        info.data_members.append((name, line))


def read_file(path, role):
    with open(path, encoding="utf-8", errors="replace") as source:
        tokens = tokenize(source.read())
    classes = []
    for info, body in find_classes(tokens, path, role):
        read_members(info, tokens, body)
        classes.append(info)
    return classes


def check(entries):
    classes = []
    for role, path in entries:
        if os.path.exists(path):
            classes.extend(read_file(path, role))
    by_name = {}
    for info in classes:
        by_name.setdefault(info.name, []).append(info)

    def resolve(base, origin):
        candidates = by_name.get(base, [])
        same_file = [c for c in candidates if c.path == origin.path and c is not origin]
        return same_file or [c for c in candidates if c is not origin]

    def inherited_virtuals(info):
        """name -> the classes declaring a virtual of that name, over every base the check knows."""
        result = {}
        seen = {id(info)}
        pending = [(base, info) for base in info.bases]
        reaches_interface = False
        while pending:
            base, origin = pending.pop()
            for candidate in resolve(base, origin):
                if id(candidate) in seen:
                    continue
                seen.add(id(candidate))
                if candidate.role == "interface":
                    reaches_interface = True
                for name in candidate.virtuals:
                    result.setdefault(name, set()).add(candidate.name)
                pending.extend((next_base, candidate) for next_base in candidate.bases)
        return result if reaches_interface else {}

    failures = []
    for info in classes:
        if info.role != "checked" or not info.data_members:
            continue
        virtuals = inherited_virtuals(info)
        for name, line in info.data_members:
            if name in virtuals:
                owners = ", ".join(f"{owner}::{name}()" for owner in sorted(virtuals[name]))
                failures.append(f"{info.path}:{line}: {info.name}::{name} hides {owners}")
    return sorted(set(failures))


def main(arguments):
    if len(arguments) != 4:
        print("usage: CheckHiddenMembers.py NAME LIST STAMP", file=sys.stderr)
        return 2
    name, list_file, stamp = arguments[1:]
    entries = []
    with open(list_file, encoding="utf-8") as listing:
        for line in listing:
            line = line.strip()
            if line:
                role, _, path = line.partition(" ")
                entries.append((role, path))
    failures = check(entries)
    if failures:
        print(
            f"{name}: a data member is named like a virtual function of a class it derives from, so "
            "callers of that function get the interface's default instead of the member's value. "
            "Rename the member and override the function:\n  " + "\n  ".join(failures),
            file=sys.stderr,
        )
        return 1
    with open(stamp, "w", encoding="utf-8"):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
