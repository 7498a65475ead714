program Broken;

begin
  WriteLn(NoSuchIdentifier);
end.
