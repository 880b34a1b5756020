<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>CSetupActiveSensor</name>
    <message>
        <source>mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no signal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>signal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL Set</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSetupRS232</name>
    <message>
        <source>Port Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Command Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lutron Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zigbee Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LX740 Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2400bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4800bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>9600bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>19200bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>38400bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>57600bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>115200bps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>7 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>8 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Even</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 Bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IR Sensor:Bypass</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>IoRow</name>
    <message>
        <source>I/O %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SupportLogMenu</name>
    <message>
        <source>Save support log...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save support log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>Are you sure to set default?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Okay</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCPIP Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IP Address :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCPIP Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt; Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next &gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step1 : Cable Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reconnect (TCP/IP)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note : Choose connection port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bootloader Version : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Step2 : Firmware File Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Device Firmware Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Released Date:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Auto Update : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Firmware Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Step : Firmware Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Download Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Download Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 1 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 2 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 3 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 4 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 5 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 6 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 7 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O 8 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output Driving Voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input Reference Voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+0.1V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+3.3V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+5V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>+12V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Main RS232 Setting  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RS232 Control Mode : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RS232 Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baud Rate : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parity : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flow Control : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  Serial IR Setting  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IR Control Mode : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Port Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On / Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relay1 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relay2 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IR Sensor : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Note : Choose connection port first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bootloader Version:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FPGA Version : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unit Time/Date :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change Unit Name (Max 16 Chars)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC Address :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host IP Addess :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subnet Mask : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Router IP Addess:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP Port :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright (C) Corvane. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Corvane Device Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thank You!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support - Contact Us</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CDownloadMain</name>
    <message>
        <source>Firmware Download Wizard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware update is still running. Stop it and close the wizard?

The unit then stays in its boot loader until the update is run again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop and Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep Running</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CDownloadSub1</name>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP/IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEVICE NOT DETECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DISCONNECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOST</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CDownloadSub2</name>
    <message>
        <source>Firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto Update status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DISCONNECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGNAL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Files (*.znf);;All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file is made for &quot;%1&quot;, but the connected unit is &quot;%2&quot;.

Flash this file into the unit anyway?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CDownloadSub3</name>
    <message>
        <source>Firmware Download Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bytes sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Download Status</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CIpAddressCtrl</name>
    <message>
        <source>Octet %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CMainTabCtrl</name>
    <message>
        <source>TCP/IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RS232/IR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O IR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O RS232</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Trigger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>I/O Port/Sensor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZigBee RS232</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::COutputLevelTab</name>
    <message>
        <source>level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ALL Set</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CSetupActiveSensor</name>
    <message>
        <source>Port Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trigger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio Auto</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CSetupRS232</name>
    <message>
        <source>Set RS232 Control Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set IR Control Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baud Rate written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parity written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flow Control written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CSetupStatus</name>
    <message>
        <source>mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OFF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ON</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CSetupSub1</name>
    <message>
        <source>USB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP/IP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DEVICE NOT DETECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New unit name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DISCONNECTED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LOST</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGNAL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CSetupTcpIp</name>
    <message>
        <source>MAC Address byte %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Host IP address written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subnet mask written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Router IP address written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TCP port written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAC address written</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CTcpIpConnectionDlg</name>
    <message>
        <source>Connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting..</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting....</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting.....</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cv::gui::CZNManagerDlg</name>
    <message>
        <source>Firmware Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About ZNManager...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Corvane Device Manager Ver%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
