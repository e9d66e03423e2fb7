#!/usr/bin/env python3
"""A spreadsheet in a running office, through UNO, for checks that need one open:
  office_spreadsheet.py open PORT      opens a new hidden spreadsheet in the office accepting on PORT
  office_spreadsheet.py column PORT N  prints the first N cells of column A of the open spreadsheet
"""
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def desktop(port):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    url = f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext"
    # A new profile makes the office restart once before it accepts.
    for _ in range(120):
        try:
            context = resolver.resolve(url)
            return context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
        except Exception:
            time.sleep(0.5)
    sys.exit(f"the office on port {port} did not accept a connection in 60 s")


def spreadsheets(office):
    components = office.getComponents().createEnumeration()
    while components.hasMoreElements():
        component = components.nextElement()
        if component.supportsService("com.sun.star.sheet.SpreadsheetDocument"):
            yield component


def main():
    command, port = sys.argv[1], sys.argv[2]
    office = desktop(port)
    if command == "open":
        hidden = PropertyValue(Name="Hidden", Value=True)
        office.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    elif command == "column":
        sheet = next(spreadsheets(office)).Sheets.getByIndex(0)
        for row in range(int(sys.argv[3])):
            print(sheet.getCellByPosition(0, row).String)
    else:
        sys.exit(f"unknown command {command}")


if __name__ == "__main__":
    main()
