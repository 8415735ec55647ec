# A QA label printer: TSPL or ZPL, configured through the text key protocol. Bluetooth names
# carry the last four digits of the Bluetooth address; firmware 1.00 positions the label when the
# cover closes ("platenin_locat").
type=QA
language=TSPL
key_protocol=yes
probe=no
version=1.0.0
serial=QA24110042
journey=125000
dpi=203
bt_name_suffix=yes
key.version=1.00.12
key.ppl=tsc
key.factory_produce_time=20241105
key.bt_mac=DC:0D:30:7A:3F:51
key.bt_name=Warehouse
key.bt_pwd=2580
key.media_power_up=calibation
key.reprint_after_error=on
key.media_sensor=gap
key.density=10
key.eth_dhcp=off
key.eth_ip=192.168.10.55
key.eth_mask=255.255.255.0
key.eth_gateway=192.168.10.1
key.heat_adj=5
key.speed=6
key.code_page=850
key.com_baud=115200
key.com_wordlength=8
key.com_parity=none
key.com_stopbits=1
key.print_mode=tear
key.tear_off=-12
key.sensor_select=transmissive
key.platenin_locat=on
key.platenin_enter_pause=off
