"""The module's object model: creation by programmatic name, members by attribute,
keyword and by-reference arguments, defaults, errors, iteration."""
import hashlib

import pytest

import vexlan256

# The 21 public classes with their class identifiers, as the type library registers them.
CLASSES = {
    "decrypt": "{57B5286F-D49B-4EC0-AE87-F844F0FFE3B1}",
    "OleDB": "{8379C7D2-14CE-4107-9CD7-DEEA1A78D2CF}",
    "cccheck": "{6AF88699-3B3E-4B43-A1DC-77CB1B372EB5}",
    "InIPrefs": "{7F56EA56-EC15-45B2-AA18-A0A471972FFE}",
    "WordDoc": "{1070BCF2-CE67-41AD-99E0-2892FADE8359}",
    "dllInfo": "{0CB07095-6FEE-4942-8408-BC1AE125FDFA}",
    "MailMerge": "{89B4D75F-D3DE-4CCA-811B-C1F1675CA7D7}",
    "cMD5": "{504F45A6-C526-4201-957E-8B5CCEA7BB83}",
    "Encoder": "{B621CC04-B2F7-4EC6-B1BA-ACF5D7B50013}",
    "orderNumber": "{780360FF-5622-4567-8F38-26E105DFB397}",
    "ReportPageInstanceTpParam": "{F8722C53-E875-4836-A97C-574992DE3C9E}",
    "ReportOriginalParameter": "{A850EF51-7EA6-4085-8F6B-BF81DA0A5DC9}",
    "dedupe": "{B81CA622-EACE-4F95-85E8-5BD19D515018}",
    "address": "{13ECD450-A9DE-4BA6-BE1B-D17B334F5802}",
    "ReportParameter": "{87959D52-9382-4AF6-B3FF-4D882B0DFF6C}",
    "ReportParameterSet": "{5571A257-7E37-4FAE-AE13-462F0261CAAF}",
    "Helper": "{08640981-2D91-48FD-8946-82DE9A1F8C2C}",
    "ReportPageInstance": "{90FEB8E0-A1CB-4FB2-8D65-79C50A0E06C5}",
    "Report": "{FBF1D931-BA8F-468D-98C4-21B3833A6868}",
    "RegEx": "{2B3928C7-09FB-4B7C-B224-29C73CF12119}",
    "Codes": "{F8EE3D23-7DD9-4B76-BBBC-8688369DA380}",
}


@pytest.mark.parametrize("name", sorted(CLASSES))
def test_every_class_is_created_by_programmatic_name_and_by_identifier(name):
    by_name = vexlan256.CreateObject(f"vexlan256.{name}")
    assert repr(by_name) == f"<vexlan256.{name} object>"
    assert dir(by_name), "a class with no members"
    # Letter case does not matter; the class identifier in braces names the same class.
    assert repr(vexlan256.CreateObject(f"VEXLAN256.{name.upper()}")) == repr(by_name)
    assert repr(vexlan256.CreateObject(CLASSES[name].lower())) == repr(by_name)
    # Each call makes a new object.
    assert vexlan256.CreateObject(f"vexlan256.{name}") != by_name


def test_an_unknown_class_is_error_429():
    with pytest.raises(vexlan256.Error) as e:
        vexlan256.CreateObject("vexlan256.Nothing")
    assert e.value.number == 429
    assert "vexlan256.Nothing" in str(e.value)


def test_positional_and_keyword_arguments_reach_the_same_parameters():
    m = vexlan256.CreateObject("vexlan256.cMD5")
    expected = hashlib.md5(b"abc").hexdigest()
    assert m.md5("abc") == expected
    assert m.md5(sMessage="abc") == expected
    assert m.MD5(SMESSAGE="abc") == expected  # names compare without regard to case
    o = vexlan256.CreateObject("vexlan256.OleDB")
    # Keywords in any order, and mixed with positional ones.
    a = o.fAssembleString("srv", "user", "pw", "db", False)
    b = o.fAssembleString("srv", bEncrypt=False, sDatabase="db", sPassword="pw", sUserID="user")
    assert a == b and "srv" in a and "db" in a


@pytest.mark.parametrize("call, number, named", [
    (lambda m: m.md5(), 449, "(cMD5.md5, sMessage)"),           # required argument left out
    (lambda m: m.md5(sNothing="x"), 448, "(cMD5.md5, sNothing)"),  # unknown argument name
    (lambda m: m.md5("a", "b"), 450, "cMD5.md5"),                 # too many arguments
    (lambda m: m.md5("a", sMessage="b"), 450, "cMD5.md5"),        # the same one twice
    (lambda m: m.md5([1]), 13, "cMD5.md5, sMessage"),             # not a value the library takes
    (lambda m: m.NoSuchMember, 438, "(cMD5.NoSuchMember)"),
    (lambda m: m.NoSuchMember(), 438, "(cMD5.NoSuchMember)"),
    (lambda m: m.NoSuchMember(1, x=2), 438, "(cMD5.NoSuchMember)"),
])
def test_call_errors_carry_the_library_number_and_name_the_member(call, number, named):
    m = vexlan256.CreateObject("vexlan256.cMD5")
    with pytest.raises(vexlan256.Error) as e:
        call(m)
    assert e.value.number == number
    assert named in str(e.value)
    assert e.value.source == "vexlan256" or e.value.source == "vexlan256 python"
    assert isinstance(e.value, Exception)


def test_the_message_names_the_member_and_the_library_fields_stay_apart():
    with pytest.raises(vexlan256.Error) as e:
        vexlan256.CreateObject("vexlan256.cMD5").md5()
    assert str(e.value) == ("Argument not optional (cMD5.md5, sMessage) (error 449, vexlan256)")
    assert e.value.description == "Argument not optional (cMD5.md5, sMessage)"
    with pytest.raises(vexlan256.Error) as e:
        vexlan256.CreateObject("vexlan256.Helper").returnSQLFriendlyString(None)
    assert str(e.value) == ("Helper.returnSQLFriendlyString: Invalid use of Null "
                            "(error 94, vexlan256)")
    assert e.value.description == "Invalid use of Null"


def test_trapped_members_write_last_error_while_sys_debug_is_on(tmp_path):
    a = vexlan256.CreateObject("vexlan256.address")
    a.Connection(f"Driver=SQLite;Database={tmp_path}/no/such/folder/site.db")
    a.TextID(1)
    a.SysDebug(False)
    with pytest.raises(vexlan256.Error):
        a.AddressDropDownList("6,7")
    a.SysDebug(True)
    a.AddressDropDownList("6,7")
    assert a.LastError
    a.SysDebug(False)


def test_an_unknown_member_is_also_an_attribute_error():
    h = vexlan256.CreateObject("vexlan256.Helper")
    assert not hasattr(h, "NoSuchMember")
    assert getattr(h, "NoSuchMember", "fallback") == "fallback"
    with pytest.raises(vexlan256.UnknownMemberError) as e:
        h.NoSuchMember = 1
    assert e.value.number == 438 and "Helper.NoSuchMember" in str(e.value)


def test_an_error_inside_a_member_names_it_and_keeps_the_library_fields(conn):
    d = vexlan256.CreateObject("vexlan256.dedupe")
    d.DNSConnectionString = conn
    with pytest.raises(vexlan256.Error) as e:
        d.addColumns("individual.surname; drop table individual", "x")
    err = e.value
    assert err.number == 5
    assert err.source == "vexlan256"
    assert str(err).startswith("dedupe.")
    assert err.description and err.description in str(err)


def test_by_reference_arguments_receive_the_write_back(conn):
    a = vexlan256.CreateObject("vexlan256.address")
    a.Connection(conn)
    forenames = vexlan256.ByRef("Jean Luc")
    assert a.GetKnownAsName(Forenames=forenames, Surname="Picard")
    assert forenames.value == "Jean"  # GetKnownAsName keeps the first word only
    # A plain value is passed by value: nothing to write back, the caller's text unchanged.
    plain = "Jean Luc"
    a.GetKnownAsName(Forenames=plain, Surname="Picard")
    assert plain == "Jean Luc"
    # The write-back has the declared type: a text given for a Long comes back a number.
    text_id = vexlan256.ByRef("4")
    a.TextID(text_id)
    assert text_id.value == 4 and isinstance(text_id.value, int)
    # Positional ByRef too.
    s = vexlan256.ByRef(12)
    a.GetInitials(s)
    assert s.value == "12"


def test_missing_optional_arguments_take_the_members_defaults(conn):
    w = vexlan256.CreateObject("vexlan256.WordDoc")
    # GenerateCPDDocument without its optional connection string uses the object's own;
    # with none set, the trapped failure lands in ErrDesc, not as an exception.
    assert w.GenerateCPDDocument("/nonexistent/template.dotx", "/nonexistent/out.docx") is False
    assert w.ErrDesc
    r = vexlan256.CreateObject("vexlan256.Report")
    r.LoadReport(1, theConnectionString=conn)  # theUserContext left out
    assert r.ReportName == "Members by town"
    # vexlan256.Missing leaves out an argument in the middle of a positional list.
    r2 = vexlan256.CreateObject("vexlan256.Report")
    r2.LoadReport(1, vexlan256.Missing, conn)
    assert r2.ReportName == "Members by town"


def test_properties_and_public_fields_are_attributes():
    w = vexlan256.CreateObject("vexlan256.WordDoc")
    w.WordTableFormat = 16
    assert w.WordTableFormat == 16
    w.DNSConnectionString = "Driver=SQLite;Database=x.db"
    assert w.DNSConnectionString == "Driver=SQLite;Database=x.db"
    m = vexlan256.CreateObject("vexlan256.MailMerge")
    m.clearMergeObj = True
    assert m.clearMergeObj is True
    with pytest.raises(vexlan256.Error) as e:
        w.WordTableFormat = "sixteen"  # an Integer field
    assert e.value.number == 13
    d = vexlan256.CreateObject("vexlan256.dedupe")
    with pytest.raises(vexlan256.Error) as e:
        d.SearchSQL = "x"  # read-only
    assert e.value.number == 450


def test_a_report_iterates_its_page_instances_and_is_called_for_its_default_member(conn):
    r = vexlan256.CreateObject("vexlan256.Report")
    r.LoadReport(1, "admin", conn)
    pages = [pi.PageName for pi in r]
    assert pages == ["Leeds members", "York members"]
    assert r(2).PageName == "York members" and r.PageInstanceItem(1).PageName == "Leeds members"
    assert r(vIndex=2).PageName == "York members"  # the default member by keyword too
    assert r(1) == list(r)[0]  # the same library object
    # A parameter set is not iterable by for-each; its NewEnum property is an enumerator.
    ps = r(1).ParameterSet
    with pytest.raises(vexlan256.Error) as e:
        iter(ps)
    assert e.value.number == 438
    assert [p.ParameterName for p in ps.NewEnum] == ["Town", "JoinedFrom", "MaxRows"]
    assert ps(1).ParameterValue == "Leeds" and ps.Item(3).ParameterName == "MaxRows"
    with pytest.raises(vexlan256.Error) as e:
        iter(vexlan256.CreateObject("vexlan256.Helper"))
    assert e.value.number == 438


def test_enumerations_are_module_constants():
    assert (vexlan256.rpdtText, vexlan256.rpisActive, vexlan256.rsRepStatusUnknown) == (3, 1, 99)
