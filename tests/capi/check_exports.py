"""The shared library's outside: exactly the vorel_ functions of the C interface are defined
for the dynamic linker, the header declares the same set, and no windowing, GL or movie
library is linked. Usage: check_exports.py <library> <header>"""

import re
import subprocess
import sys

EXPORTS = {
    "vorel_last_error", "vorel_qar_open", "vorel_qar_close", "vorel_qar_count", "vorel_qar_entry",
    "vorel_qar_read", "vorel_texture_decode", "vorel_texture_info", "vorel_texture_rgba", "vorel_texture_free",
    "vorel_sound_decode", "vorel_sound_info", "vorel_sound_encoding", "vorel_sound_channel", "vorel_sound_free",
    "vorel_text_key", "vorel_level_walk", "vorel_file_decoder", "vorel_script_handlers", "vorel_font_layout",
    "vorel_loc_decode", "vorel_skin_matrices", "vorel_level_census",
}
FORBIDDEN = re.compile(r"SDL|libGL|libEGL|libGLX|libOpenGL|epoxy|libav(format|codec|util|device|filter)|"
                       r"libsw(scale|resample)", re.IGNORECASE)


def main(library, header):
    faults = []
    symbols = subprocess.run(["nm", "-D", "--defined-only", library], check=True, capture_output=True,
                             text=True).stdout.splitlines()
    # Lines are "address type name"; keep the names, without a version suffix.
    defined = {line.split()[-1].split("@")[0] for line in symbols if line.strip()}
    if defined != EXPORTS:
        faults.append("defined symbols differ: extra %s, missing %s"
                      % (sorted(defined - EXPORTS), sorted(EXPORTS - defined)))

    linked = subprocess.run(["ldd", library], check=True, capture_output=True, text=True).stdout
    for line in linked.splitlines():
        if FORBIDDEN.search(line):
            faults.append("links " + line.strip())

    with open(header) as f:
        declared = set(re.findall(r"\bVOREL_API\b[^;(]*?\b(vorel_\w+)\s*\(", f.read()))
    if declared != EXPORTS:
        faults.append("header declares extra %s, lacks %s" % (sorted(declared - EXPORTS), sorted(EXPORTS - declared)))

    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
