# A block-based TSPL label printer: parameter block, "ZZZ" commands, no key protocol.
type=VP-T200
language=TSPL
key_protocol=no
probe=no
version=1.2.3
serial=5230012345
journey=10000
dpi=203
# density and speed bytes of the settings area
block.1=08 04
