#!/usr/bin/env python3
"""Links a program so that some of its shared libraries are loaded when first called instead of at start.

Used as a link launcher (cmake/QuorLazyLibraries.cmake):

    LinkLazyLibraries.py --lazy vips,avformat --work <folder> --nm nm --readelf readelf -- <link command>

1. The link command runs as given, to a file in the work folder: the program as it links normally.
2. The functions that program takes from each named library are the dynamic symbols it leaves undefined
   that the library exports (`nm -D`). A library from which the program uses any data is left linked
   normally: only a function can be reached through a jump.
3. For every other library, one small x86_64 function per symbol jumps through a table slot; each slot
   starts at the library's resolver, which keeps every argument register, has
   platform/LazyLibraries/LazyLibraries.cpp load the library and fill the slots, and jumps on to the real
   function. The symbols are hidden, so no shared library ever binds to them.
4. The link runs again with those functions, `--as-needed`, and without the libraries resolved so, so a
   call the list missed cannot link. The program may not name them in its NEEDED entries.

When the list cannot be made (no output named, a tool missing or failing), the program is linked normally.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys

FUNCTION_TYPES = {"T", "W", "i"}


def run(command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout


def dynamic_symbols(nm, path, undefined):
    """Names (without a version) and nm types of the dynamic symbols of a file."""
    flag = "--undefined-only" if undefined else "--defined-only"
    symbols = {}
    for line in run([nm, "-D", flag, path]).splitlines():
        fields = line.split()
        if len(fields) < 2:
            continue
        name = fields[-1].split("@")[0]
        symbols.setdefault(name, fields[-2])
    return symbols


def soname(readelf, path):
    match = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", run([readelf, "-d", path]))
    return match.group(1) if match else None


def needed(readelf, path):
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", run([readelf, "-d", path])))


def read_response_file(path):
    with open(path) as file:
        return shlex.split(file.read())


def library_name(argument):
    """`vips` for /usr/lib/x86_64-linux-gnu/libvips.so or libvips.so.42, else None."""
    match = re.fullmatch(r"lib(.+?)\.so(\.[0-9.]+)?", os.path.basename(argument))
    return match.group(1) if match and os.path.isabs(argument) else None


def stub_source(libraries):
    """The assembly of every library's jumps, slots, resolver and table.

    A library's table is laid out as quor::lazy::Library: soname, names, slots, count, loaded flag.
    """
    text = ["# Generated at link time by cmake/LinkLazyLibraries.py.", "    .text"]
    data = ["    .data", "    .balign 8"]
    names = ["    .section .rodata.str1.1,\"aMS\",@progbits,1"]
    pointers = ["    .section .data.rel.ro,\"aw\"", "    .balign 8"]
    for k, (library_soname, symbols) in enumerate(libraries):
        names.append(f".Lsoname_{k}:\n    .asciz \"{library_soname}\"")
        pointers.append(f".Lnames_{k}:")
        data.append(f".Llibrary_{k}:")
        data.append(f"    .quad .Lsoname_{k}, .Lnames_{k}, .Lslots_{k}, {len(symbols)}, 0")
        data.append(f".Lslots_{k}:")
        for i, symbol in enumerate(symbols):
            names.append(f".Lname_{k}_{i}:\n    .asciz \"{symbol}\"")
            pointers.append(f"    .quad .Lname_{k}_{i}")
            data.append(f"    .quad .Lentry_{k}_{i}")
            text += [f"    .globl {symbol}", f"    .hidden {symbol}", f"    .type {symbol}, @function",
                     f"{symbol}:", "    .cfi_startproc", f"    jmp *.Lslots_{k}+{8 * i}(%rip)",
                     "    .cfi_endproc", f"    .size {symbol}, .-{symbol}"]
        # Until the library is loaded, slot i leads here with i in r11 (free at a call: no argument).
        text.append("    .cfi_startproc")
        for i in range(len(symbols)):
            text += [f".Lentry_{k}_{i}:", f"    movl ${i}, %r11d", f"    jmp .Lresolve_{k}"]
        text.append("    .cfi_endproc")
        # Keeps the integer argument registers, rax (al counts the vector registers of a variadic
        # call) and xmm0-7, with the stack aligned to 16 bytes at the call as the ABI requires.
        text += [f".Lresolve_{k}:", "    .cfi_startproc", "    pushq %rbp", "    .cfi_def_cfa_offset 16",
                 "    .cfi_offset %rbp, -16", "    movq %rsp, %rbp", "    .cfi_def_cfa_register %rbp",
                 "    subq $192, %rsp"]
        saved = [(register, 8 * n) for n, register in enumerate(["rdi", "rsi", "rdx", "rcx", "r8", "r9", "rax"])]
        vectors = [(f"xmm{n}", 64 + 16 * n) for n in range(8)]
        text += [f"    movq %{register}, {offset}(%rsp)" for register, offset in saved]
        text += [f"    movaps %{register}, {offset}(%rsp)" for register, offset in vectors]
        text += [f"    leaq .Llibrary_{k}(%rip), %rdi", "    movq %r11, %rsi", "    call quor_lazy_resolve@PLT",
                 "    movq %rax, %r11"]
        text += [f"    movq {offset}(%rsp), %{register}" for register, offset in saved]
        text += [f"    movaps {offset}(%rsp), %{register}" for register, offset in vectors]
        text += ["    movq %rbp, %rsp", "    popq %rbp", "    .cfi_def_cfa %rsp, 8", "    jmp *%r11",
                 "    .cfi_endproc"]
    return "\n".join(text + data + names + pointers + ["    .section .note.GNU-stack,\"\",@progbits", ""])


def main():
    arguments = sys.argv[1:]
    separator = arguments.index("--")
    options, command = arguments[:separator], arguments[separator + 1:]
    settings = dict(zip(options[0::2], options[1::2]))
    lazy = [name for name in settings["--lazy"].split(",") if name]
    work, nm, readelf = settings["--work"], settings["--nm"], settings["--readelf"]

    if "-o" not in command or command.index("-o") + 1 >= len(command):
        return subprocess.call(command)
    output_at = command.index("-o") + 1
    output = command[output_at]
    os.makedirs(work, exist_ok=True)

    # The libraries on the command line (response files included), by name.
    paths = {}
    for argument in command:
        for word in read_response_file(argument[1:]) if argument.startswith("@") else [argument]:
            name = library_name(word)
            if name in lazy:
                paths.setdefault(name, word)

    normal = os.path.join(work, os.path.basename(output) + ".normal")
    normal_command = list(command)
    normal_command[output_at] = normal
    status = subprocess.call(normal_command)
    if status != 0:
        return status

    try:
        undefined = dynamic_symbols(nm, normal, undefined=True)
        taken = set()
        libraries = []  # (soname, symbols, path)
        for name in lazy:
            if name not in paths:
                continue
            exported = dynamic_symbols(nm, paths[name], undefined=False)
            used = sorted(symbol for symbol in undefined if symbol in exported and symbol not in taken)
            taken.update(used)
            data = [symbol for symbol in used if exported[symbol] not in FUNCTION_TYPES]
            library_soname = soname(readelf, paths[name])
            if data:
                print(f"{output}: lib{name} stays linked at start: the program uses its data {', '.join(data[:5])}")
            elif used and library_soname:
                libraries.append((library_soname, used, paths[name]))
    except (subprocess.CalledProcessError, OSError) as error:
        print(f"{output}: linked normally, the functions it calls could not be listed: {error}")
        libraries = None
    if not libraries:
        shutil.move(normal, output)
        return 0

    source = os.path.join(work, "lazy-stubs.s")
    with open(source, "w") as file:
        file.write(stub_source([(library_soname, symbols) for library_soname, symbols, _ in libraries]))
    stubs = os.path.join(work, "lazy-stubs.o")
    status = subprocess.call([command[0], "-c", "-x", "assembler", source, "-o", stubs])
    if status != 0:
        return status

    # Without the libraries: a call to one of them that is not in the list fails to link.
    dropped = {path for _, _, path in libraries}

    def without_dropped(argument):
        if argument in dropped:
            return []
        if argument.startswith("@"):
            words = read_response_file(argument[1:])
            if dropped.isdisjoint(words):
                return [argument]
            response = os.path.join(work, os.path.basename(argument[1:]))
            with open(response, "w") as file:
                file.write(" ".join(shlex.quote(word) for word in words if word not in dropped))
            return ["@" + response]
        return [argument]

    final = [command[0], stubs, "-Wl,--as-needed"]
    for argument in command[1:]:
        final += without_dropped(argument)
    status = subprocess.call(final)
    os.remove(normal)
    if status != 0:
        return status
    still = needed(readelf, output) & {library_soname for library_soname, _, _ in libraries}
    if still:
        os.remove(output)
        print(f"{output}: still linked at start: {', '.join(sorted(still))}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
