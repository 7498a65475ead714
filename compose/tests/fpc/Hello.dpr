program Hello;

{ Delphi mode: string is AnsiString, Result is known, and the unit and the
  include file come from their own folders. }
uses Greet;

begin
  WriteLn(Greeting('Pascal'));
end.
