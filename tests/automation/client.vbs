' The client's usual sequence against the automation server, as a VBScript
' host runs it: create the object, set the installation and the credentials,
' Init_t, send, query, encrypt and decrypt, Sum, GetPathInterop, save proxy
' settings, Final_t. Every result is checked here; the last line is PASS only
' when all hold. A runtime error ends cscript silently with exit status 0, so
' a missing PASS line is a failure.
'
' usage: cscript //nologo client.vbs INSTALLATION ZIPFILE SEND_MARK
'   INSTALLATION  the installation folder, where the server is registered
'   SEND_MARK     a text the acknowledgement of the send holds
Option Explicit

Dim install, zipFile, sendMark, failures
install = WScript.Arguments(0)
zipFile = WScript.Arguments(1)
sendMark = WScript.Arguments(2)
failures = 0

Sub Check(ok, what)
    If ok Then
        WScript.Echo "ok   " & what
    Else
        WScript.Echo "FAIL " & what
        failures = failures + 1
    End If
End Sub

' The value of one setting in a properties file ("" when absent).
Function Setting(file, key)
    Dim fso, stream, line
    Setting = ""
    Set fso = CreateObject("Scripting.FileSystemObject")
    Set stream = fso.OpenTextFile(file, 1)
    Do Until stream.AtEndOfStream
        line = stream.ReadLine
        If Left(line, Len(key) + 1) = key & "=" Then Setting = Mid(line, Len(key) + 2)
    Loop
    stream.Close
End Function

Dim fso, t, r, a, answer, cipher, clear, secret, c, x, y, path, settings
Set fso = CreateObject("Scripting.FileSystemObject")
Set t = CreateObject("orvane_export.atlTransaction.1")
t.SetPathApplication install
t.SetRuc "20999999991"
t.SetUsuario "DEMOUSR1"
t.SetPassword "demo-clave-1"
t.SetCodigoEnvio "000000000001"
t.Init_t

r = -999
t.SendFile "T-0001", zipFile, r, answer
Check r = 0, "SendFile r = " & r
Check InStr(answer, sendMark) > 0, "SendFile answer holds " & sendMark

r = -999
t.ReceiveFile "T-0001", r, answer
Check r = 0, "ReceiveFile r = " & r
Check LCase(Left(answer, Len(install) + 26)) = LCase(install & "\SourceIn\orvane_response_"), _
      "ReceiveFile answer " & answer
Check fso.FileExists(answer), "the response file is there"

' Letters outside ASCII travel in the ANSI code page (Chr; Wine's VBScript
' has no ChrW).
secret = "clave del proxy " & Chr(209) & Chr(128)
r = -999
t.EncryptString secret, r, cipher
Check r = 0 And Len(cipher) > 0 And cipher <> secret, "EncryptString r = " & r & ", " & cipher
r = -999
t.DecryptString cipher, r, clear
Check r = 0 And clear = secret, "DecryptString gives the text back"

t.Sum 2, 3, c
Check c = 5, "Sum 2, 3 = " & c
x = 40
y = 2
t.Sum x, y, c
Check c = 42 And x = 40 And y = 2, "Sum of two variables = " & c

r = -999
t.GetPathInterop r, path
Check r = 0, "GetPathInterop r = " & r
Check LCase(path) = LCase(install), "GetPathInterop names the installation: " & path

settings = install & "\application.properties"
t.SaveProxySetting settings, "false", "proxy.local", "3128", "proxyuser", cipher
Check Setting(settings, "proxy.active") = "false" And Setting(settings, "proxy.address") = _
      "proxy.local" And Setting(settings, "proxy.port") = "3128" And _
      Setting(settings, "proxy.user") = "proxyuser" And Setting(settings, "proxy.password") = _
      cipher, "SaveProxySetting wrote the five settings"

t.Final_t
Check fso.FileExists(install & "\visor_sucesos.log"), "Final_t sealed the log"
Check Not fso.FileExists(install & "\orvane_sucesos.log"), "the running log is gone"
Set t = Nothing

If failures = 0 Then
    WScript.Echo "PASS"
Else
    WScript.Echo "FAILED: " & failures
End If
