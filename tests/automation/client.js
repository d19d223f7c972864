// A JScript host through the version-independent ProgID, without an
// installation path: Init_t finds the installation where the server is
// registered. JScript has no variables by reference, so the out-values
// cannot be read here: the calls must work with values in their place, and
// the test checks the files they leave in the installation. PASS is printed
// last; a runtime error ends cscript silently, so a missing PASS line is a
// failure.
//
// usage: cscript //nologo client.js ZIPFILE
var zipFile = WScript.Arguments.Item(0);
var t = new ActiveXObject("orvane_export.atlTransaction");
t.SetRuc("20999999991");
t.SetUsuario("DEMOUSR1");
t.SetPassword("demo-clave-1");
t.SetCodigoEnvio("000000000001");
t.Init_t();
var r = 0, answer = "";
t.SendFile("T-0002", zipFile, r, answer);
t.ReceiveFile("T-0002", r, answer);
t.Final_t();
t = null;
CollectGarbage();
WScript.Echo("PASS");
