#!/usr/bin/env python3
"""Asks an X11 window to close, as a window manager's close button does:
sends it the WM_DELETE_WINDOW client message of the WM_PROTOCOLS protocol.
usage: fermer-fenetre.py <window id (decimal or 0x…)>"""
import ctypes
import ctypes.util
import sys

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library('X11') or 'libX11.so.6')
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),
                ('display', ctypes.c_void_p), ('window', ctypes.c_ulong),
                ('message_type', ctypes.c_ulong), ('format', ctypes.c_int),
                ('data', ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [('xclient', XClientMessageEvent), ('pad', ctypes.c_long * 24)]


fenetre = int(sys.argv[1], 0)
d = x11.XOpenDisplay(None)
if not d:
    sys.exit("affichage X introuvable")
ev = XEvent()
ev.xclient.type = 33  # ClientMessage
ev.xclient.window = fenetre
ev.xclient.message_type = x11.XInternAtom(d, b'WM_PROTOCOLS', 0)
ev.xclient.format = 32
ev.xclient.data[0] = x11.XInternAtom(d, b'WM_DELETE_WINDOW', 0)
ev.xclient.data[1] = 0  # CurrentTime
x11.XSendEvent(d, fenetre, 0, 0, ctypes.byref(ev))
x11.XFlush(d)
x11.XCloseDisplay(d)
