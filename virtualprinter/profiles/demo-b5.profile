# The demo's CPCL printer: a B5 mobile printer on labels. Parameter block bytes of the
# print-setting layout.
type=B5
language=CPCL
key_protocol=no
probe=no
version=2.1.0
serial=B5M2403120077
journey=41800
dpi=203
# density 8
block.34=08
# labels with gaps
block.58=01
# find the label at power-on
block.83=01
# reprint after an error on, no reprint notice, anti-stick feed after 15 minutes
block.100=01
block.113=00 0F
# heat table -5, speed 3 ips
block.130=FB FF 03
