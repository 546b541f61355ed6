@echo off
rem Start-up script of the rescue environment; runs when the image has no winpeshl.ini.
wpeinit
