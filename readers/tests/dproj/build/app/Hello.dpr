program Hello;

{$APPTYPE CONSOLE}

uses
  Greeter;

type
  TNumberBox = TBox<Integer>;

var
  Box: TNumberBox;
begin
  Box := TNumberBox.Create(42);
  try
{$IFDEF RELEASE}
    Writeln(Greeting('release'), ' ', Box.Value);
{$ELSE}
    Writeln(Greeting('debug'), ' ', Box.Value);
{$ENDIF}
  finally
    Box.Free;
  end;
end.
